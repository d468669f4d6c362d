// The blob, graphic and image column kinds: their cells, their pictures and
// the settings they keep.
#include <gtest/gtest.h>

#include "dbgrid/dxGrClms.h"
#include "platform/Clipbrd.h"
#include "platform/Forms.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"
#include "platform/WinApi.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/ControlsTestKit.h"
#include "platform/tests/TestDataSet.h"

#include <memory>
#include <optional>
#include <tuple>

namespace {

// The root of a form description holding a grid and an image list.
class TPictureKindsForm : public TComponent {
  DECLARE_CLASS(TPictureKindsForm, TComponent)
  explicit TPictureKindsForm(TComponent* owner) : TComponent(owner) {}
  // Only the owned components without a parent component are handed on here. One that reports a
  // parent is skipped, because by the streaming convention its parent writes it, and passing it
  // here too would write it twice.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override {
    for (Integer i = 0; i < ComponentCount(); i++)
      if (!Components(i)->GetParentComponent()) proc(Components(i));
  }
};

}  // namespace

IMPLEMENT_CLASS(TPictureKindsForm, p) {}

namespace {

// A bitmap of one colour as a graphic field keeps it, or bare.
String BitmapBytes(Integer width, Integer height, TColor color, bool header = false) {
  // The stream takes a whole bitmap file, so a bare result starts with the letters BM. With header
  // set, eight bytes go in front: four fixed ones and the length of the file.
  TBitmap bitmap;
  bitmap.SetSize(width, height);
  bitmap.Canvas()->Brush()->SetColor(color);
  bitmap.Canvas()->FillRect(TRect{0, 0, width, height});
  TStringStream stream;
  bitmap.SaveToStream(&stream);
  String bytes = stream.DataString();
  if (!header) return bytes;
  // The length is passed explicitly because the second byte is zero: built from the bare literal,
  // the string would end after its first byte.
  String head("\x01\x00\x00\x01", 4);
  // The length goes out lowest byte first. A file of 300 bytes, 0x12C, adds 2C 01 00 00.
  for (int i = 0; i < 4; i++) head += char((bytes.size() >> (8 * i)) & 0xFF);
  return head + bytes;
}

// Replaces the picture an editor is about to write.
struct TPictureSwap : TObject {
  // While this holds no graphic, Assign merely counts the call and notes the sender, so the
  // editor's own picture is written. A test switches the swap on by giving its bitmap a size.
  TPicture Replacement;
  Integer Calls = 0;
  TObject* Sender = nullptr;
  // The pointer comes by reference, so pointing it elsewhere changes what the caller goes on with.
  // Replacement stays a member of this struct; the caller only borrows it.
  void Assign(TObject* sender, TPicture*& picture) {
    Calls++;
    Sender = sender;
    if (!Replacement.Graphic()) return;
    picture = &Replacement;
  }
};

// A grid over ID, NAME, NOTE (memo), PIC (graphic), DATA (blob) and STATE,
// the kinds registered.
class GridPictureKindsTest : public ControlsTest {
protected:
  // The column kinds are registered before any grid or column exists, and the data set is opened
  // last, when its fields, rows and source are in place. Tests add their columns afterwards, to a
  // grid that is already bound.
  void SetUp() override {
    ControlsTest::SetUp();
    RegisterGridColumnKinds();
    Form = form(640, 260);
    Form->SetName("Form1");
    // Name and height of the font are fixed so that text widths and row heights do not hang on the
    // form's default font.
    Form->Font()->SetName("MS Sans Serif");
    Form->Font()->SetHeight(-11);
    Grid = new TdxDBGrid(Form);
    Grid->SetName("Grid1");
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 640, 260);
    DS = std::make_unique<TTestDataSet>();
    DS->AddFieldDef("ID", ftInteger);
    DS->AddFieldDef("NAME", ftString, 20);
    DS->AddFieldDef("NOTE", ftMemo);
    DS->AddFieldDef("PIC", ftGraphic);
    DS->AddFieldDef("DATA", ftBlob);
    DS->AddFieldDef("STATE", ftString, 4);
    // The rows are chosen for their differences. PIC comes with the header, bare, and twice Null;
    // NOTE is text, Null, text with a tab, and empty; STATE is 1, 2, 3 and then 9, which the image
    // tests leave out of their values.
    DS->AddRow({1, "SMITH", "abcdefghijkl", BitmapBytes(8, 4, clRed, true), "\x01\x02", "1"});
    DS->AddRow({2, "JONES", Null(), BitmapBytes(4, 8, clBlue), Null(), "2"});
    DS->AddRow({3, "BROWN", "a\tb", Null(), "\x03", "3"});
    DS->AddRow({4, "GREEN", "", Null(), Null(), "9"});
    Source = new TDataSource(Form);
    Source->SetDataSet(DS.get());
    Grid->SetDataSource(Source);
    DS->Open();
  }
  // The data set belongs to this fixture while Source merely points to it, so the base tears down
  // first, with the data set and the registered kinds still there. Both go afterwards.
  void TearDown() override {
    ControlsTest::TearDown();
    DS.reset();
    UnregisterGridColumnKinds();
  }
  template <class C>
  C* Column(const String& fieldName, Integer width = 100) {
    // The cast holds because the grid is asked for exactly the class C names. The column goes to
    // the grid, so tests use the pointer without freeing it.
    auto* c = static_cast<C*>(Grid->CreateColumn(C::StaticClass()));
    c->SetFieldName(fieldName);
    c->SetWidth(width);
    return c;
  }
  // The pixel checks read the window itself, so it must have been painted first. Pending messages
  // are handled, then UpdateWindow forces out any paint still waiting.
  void Show() {
    Form->Show();
    Application->ProcessMessages();
    UpdateWindow(Grid->Handle());
  }
  // The cell of a row and an absolute column, in the grid's client.
  TRect Cell(Integer row, TdxTreeListColumn* column) { return Grid->GetCellRect(Grid->Items(row), column->GetIndex()); }
  // Where in r the grid's pixels show the image of list at index (its
  // transparent pixels aside); nothing when nowhere.
  std::optional<TPoint> FindImage(const TRect& r, TCustomImageList* list, Integer index) {
    const Integer w = list->Width(), h = list->Height();
    // Drawn on two grounds: where the two differ the image is transparent.
    TBitmap on[2];
    // Black comes first, then white. An opaque pixel looks the same on both; a transparent one
    // stays black on one and white on the other, and a half transparent one differs as well.
    for (Integer k = 0; k < 2; k++) {
      on[k].SetSize(w, h);
      on[k].Canvas()->Brush()->SetColor(k ? clWhite : clBlack);
      on[k].Canvas()->FillRect(TRect{0, 0, w, h});
      list->Draw(on[k].Canvas(), 0, 0, index);
    }
    HDC a = on[0].Canvas()->Handle(), b = on[1].Canvas()->Handle();
    HDC dc = GetDC(Grid->Handle());
    std::optional<TPoint> found;
    // Only places where the whole image fits are tried: in a cell 60 wide and 17 high, a 16 x 16
    // image has 45 places across and 2 down. The search runs row by row from the top left, so the
    // topmost match wins, then the leftmost.
    for (Integer y = r.Top; y + h <= r.Bottom && !found; y++)
      for (Integer x = r.Left; x + w <= r.Right && !found; x++) {
        bool same = true;
        // A pixel is compared with the grid only where both grounds agree; the others say nothing
        // about the image. The first mismatch ends both loops. An image without one opaque pixel
        // would therefore match at the first place tried.
        for (Integer j = 0; j < h && same; j++)
          for (Integer i = 0; i < w && same; i++)
            if (GetPixel(a, i, j) == GetPixel(b, i, j)) same = GetPixel(a, i, j) == GetPixel(dc, x + i, y + j);
        if (same) found = TPoint{x, y};
      }
    ReleaseDC(Grid->Handle(), dc);
    return found;
  }
  // Whether some pixel of r has the colour.
  bool Shows(const TRect& r, TColor color) {
    // The match is exact, pixel by pixel, so a blended shade of the colour does not count.
    // ColorToRGB turns a system colour into the plain value that GetPixel reports. Right and
    // bottom edges lie outside the search.
    HDC dc = GetDC(Grid->Handle());
    bool seen = false;
    for (Integer y = r.Top; y < r.Bottom && !seen; y++)
      for (Integer x = r.Left; x < r.Right && !seen; x++) seen = GetPixel(dc, x, y) == COLORREF(ColorToRGB(color));
    ReleaseDC(Grid->Handle(), dc);
    return seen;
  }
  TForm* Form = nullptr;
  TdxDBGrid* Grid = nullptr;
  std::unique_ptr<TTestDataSet> DS;
  TDataSource* Source = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Image.

TEST_F(GridPictureKindsTest, ImageValuesMapToImagesAndDescriptions) {
  // The two values stand at positions 0 and 1, and those positions drive everything below: they
  // pick the description, the line of image indexes, and the image itself where no such line
  // applies.
  auto* image = Column<TdxDBGridImageColumn>("STATE");
  image->Values()->Add("a");
  image->Values()->Add("b");
  struct Case {
    const char* descriptions;
    bool defaultImages;
    const char* indexes;
    const char* value;
    Integer image;
    const char* shown;
  };
  // With default images the position is the image, and the index lines are not even read, so "x"
  // does no harm. Without them the line at the value's position counts: "5" sends a to image 5,
  // while b has no line and falls back to its position 1. An unknown value gives -1 and shows its
  // own text.
  const Case cases[] = {
      {"", true, "", "a", 0, "a"},           {"", true, "", "b", 1, "b"},
      {"", true, "", "z", -1, "z"},          {"Alpha", true, "", "a", 0, "Alpha"},
      {"Alpha", true, "", "b", 1, "b"},      {"", false, "5", "a", 5, "a"},
      {"", false, "5", "b", 1, "b"},         {"", true, "x", "a", 0, "a"},
      {"Alpha", false, "x", "b", 1, "b"},
  };
  for (const Case& c : cases) {
    image->Descriptions()->SetText(c.descriptions);
    image->ImageIndexes()->SetText(c.indexes);
    image->SetDefaultImages(c.defaultImages);
    // The start value -9 is none of the expected results, so a mapping that left the image index
    // untouched would fail. The description index is only received here; its effect is checked
    // through the shown text.
    Integer imageIndex = -9, descriptionIndex = -9;
    image->GetValueIndexes(c.value, imageIndex, descriptionIndex);
    EXPECT_EQ(imageIndex, c.image) << c.descriptions << "/" << c.indexes << "/" << c.value;
    EXPECT_EQ(image->GetCellDisplayText(nullptr, c.value), c.shown) << c.value;
    EXPECT_EQ(image->GetDisplayText(c.value), c.shown) << c.value;
  }
  // An image index that is no number: the mapping raises, the text still shows.
  image->ImageIndexes()->SetText("x");
  image->SetDefaultImages(false);
  Integer imageIndex = -1, descriptionIndex = -1;
  // Now the line "x" belongs to a's own position and default images are off, so it has to be
  // converted and the conversion fails. In the table above, "x" was either ignored or stood at
  // another value's position.
  EXPECT_THROW(image->GetValueIndexes("a", imageIndex, descriptionIndex), EConvertError);
  image->Descriptions()->SetText("Alpha");
  EXPECT_EQ(image->GetDisplayText("a"), "Alpha");

  // Rows as high as the images; without a list the column asks nothing.
  TBitmap measure;
  // A bitmap's canvas is enough for measuring, so this part runs before the form is shown.
  TCanvas* canvas = measure.Canvas();
  EXPECT_EQ(image->GetMinRowHeight(canvas), 0);
  auto* big = new TImageList(Form);
  big->SetWidth(24);
  big->SetHeight(30);
  image->SetImages(big);
  EXPECT_EQ(image->GetMinRowHeight(canvas), 30);
  Show();
  EXPECT_GE(Cell(0, image).Height(), 30);
  // The column has to let go of a list that is freed before it. Had it kept the pointer, the
  // height query below would read a deleted object.
  delete big;
  EXPECT_EQ(image->Images(), nullptr);
  EXPECT_EQ(image->GetMinRowHeight(canvas), 0);
}

TEST_F(GridPictureKindsTest, ImageCellsPaintTheImageOfTheirValue) {
  // The images follow the order of the rows' STATE values, so for rows 0 to 2 the row number is
  // also the image index that FindImage looks for.
  TImageList* images = cctest::colourImages(Form, {clRed, clLime, clBlue});
  auto* centred = Column<TdxDBGridImageColumn>("STATE", 60);
  auto* described = Column<TdxDBGridImageColumn>("STATE", 120);
  for (auto* image : {centred, described}) {
    // Without a button the whole cell belongs to the image, which the check for centring relies
    // on.
    image->SetShowButtonStyle(sbNone);
    image->SetImages(images);
    for (const char* value : {"1", "2", "3"}) image->Values()->Add(value);
    // There are two descriptions for three values on purpose: "3" has none and must show itself.
    image->Descriptions()->Add("Red");
    image->Descriptions()->Add("Green");
  }
  described->SetShowDescription(true);
  Show();
  cctest::savePng(Form, "dbgrid-image-cells.png");
  const TColor colours[] = {clRed, clLime, clBlue};
  for (Integer row = 0; row < 4; row++) {
    for (auto* image : {centred, described}) {
      TRect cell = Cell(row, image);
      std::optional<TPoint> at = row < 3 ? FindImage(cell, images, row) : std::nullopt;
      if (row == 3) {
        // "9" is no value of the column: no image at all.
        for (TColor c : colours) EXPECT_FALSE(Shows(cell, c)) << row;
        continue;
      }
      ASSERT_TRUE(at.has_value()) << row;
      if (image == centred) {
        // Adding 8, half the image's width of 16, gives its middle, which may lie up to 2 pixels
        // from the middle of the cell.
        EXPECT_LE(std::abs(at->X + 8 - (cell.Left + cell.Right) / 2), 2) << row;
      } else {
        EXPECT_LE(at->X - cell.Left, 3) << "the image stands at the left of its text: " << row;
      }
    }
  }
  EXPECT_EQ(Grid->GetCellText(Grid->Items(2), described->GetIndex()), "3");
  TBitmap measure;
  TCanvas* canvas = measure.Canvas();
  // The width is that of the text plus 16 for the image. A stored value is measured by its
  // description, so "1" is as wide as "Red"; the column without descriptions needs room for the
  // image alone.
  EXPECT_EQ(described->GetTextWidth(canvas, "Red"), canvas->TextWidth("Red") + 16);
  EXPECT_EQ(described->GetTextWidth(canvas, "1"), canvas->TextWidth("Red") + 16) << "a value by its description";
  EXPECT_EQ(centred->GetTextWidth(canvas, "Red"), 16);
}

// ---------------------------------------------------------------------------
// Blob.

TEST_F(GridPictureKindsTest, BlobCellsChooseTheirIconByKindAndEmptiness) {
  struct Case {
    TdxBlobKind kind;
    const char* field;
    const char* text;
    Integer icon;
  };
  // The icons come in pairs, the even one empty and the odd one filled: 0 and 1 blob, 2 and 3
  // memo, 4 and 5 picture, 6 and 7 OLE. An explicit kind overrides the field, so DATA read as a
  // memo gives 3; bkAuto goes by the field's type. For a memo, "(MEMO)" means filled, while
  // "(memo)" and no text mean empty.
  const Case cases[] = {
      {bkBlob, "DATA", "(BLOB)", 1},   {bkMemo, "DATA", "(BLOB)", 3},   {bkPict, "DATA", "(BLOB)", 5},
      {bkOle, "DATA", "(BLOB)", 7},    {bkAuto, "NOTE", "(MEMO)", 3},   {bkAuto, "PIC", "(GRAPHIC)", 5},
      {bkAuto, "DATA", "(BLOB)", 1},   {bkBlob, "DATA", "", 0},         {bkMemo, "DATA", "", 2},
      {bkPict, "DATA", "", 4},         {bkOle, "DATA", "", 6},          {bkAuto, "NOTE", "", 2},
      {bkAuto, "NOTE", "(memo)", 2},   {bkMemo, "NOTE", "(memo)", 2},   {bkAuto, "NAME", "abc", 1},
      {bkAuto, "NAME", "", 0},         {bkAuto, "", "ab", 1},           {bkAuto, "", "abc", 0},
  };
  // One column serves all the cases. The field is set anew each time, and an empty name leaves the
  // column without one.
  auto* blob = Column<TdxDBGridBlobColumn>("DATA");
  for (const Case& c : cases) {
    blob->SetFieldName(c.field);
    blob->SetBlobKind(c.kind);
    EXPECT_EQ(blob->GetBlobIconIndex(c.text), c.icon) << c.kind << " " << c.field << " '" << c.text << "'";
  }

  // The cells: a memo with text, a null one, one with text again, an empty one.
  blob->SetFieldName("NOTE");
  blob->SetBlobKind(bkAuto);
  blob->SetShowButtonStyle(sbNone);
  auto* pictures = Column<TdxDBGridBlobColumn>("PIC", 60);
  pictures->SetShowButtonStyle(sbNone);
  Show();
  cctest::savePng(Form, "dbgrid-blob-icons.png");
  TCustomImageList* icons = BlobImageList();
  // The table and the searches below use indexes up to 7, so the list must hold at least eight
  // images.
  ASSERT_GT(icons->Count(), 7);
  // (A memo holding an empty text is no Null one.)
  const Integer memoIcons[] = {3, 2, 3, 3}, pictureIcons[] = {5, 5, 4, 4};
  for (Integer row = 0; row < 4; row++) {
    TRect cell = Cell(row, blob);
    // Finding the image with this index proves which icon was drawn, and the place found also
    // shows whether it is centred.
    std::optional<TPoint> at = FindImage(cell, icons, memoIcons[row]);
    ASSERT_TRUE(at.has_value()) << row;
    EXPECT_LE(std::abs(at->X + icons->Width() / 2 - (cell.Left + cell.Right) / 2), 2) << "centred: " << row;
    EXPECT_TRUE(FindImage(Cell(row, pictures), icons, pictureIcons[row]).has_value()) << row;
  }
}

// The limit cuts only what the cell shows: 10 keeps ten of the twelve characters, -1 keeps them
// all and 0 leaves none.
TEST_F(GridPictureKindsTest, BlobTextModeShowsTheFirstCharacters) {
  auto* blob = Column<TdxDBGridBlobColumn>("NOTE", 140);
  blob->SetBlobPaintStyle(bpsText);
  for (auto [length, shown] : {std::pair<Integer, const char*>{10, "abcdefghij"}, {-1, "abcdefghijkl"}, {0, ""}}) {
    blob->SetMaxDisplayLength(length);
    EXPECT_EQ(Grid->GetCellText(Grid->Items(0), blob->GetIndex()), shown) << length;
  }
  // The loop ended with a limit of 0, yet the editor's text is still whole. Were it cut like the
  // cell's, editing would start from a shortened memo.
  EXPECT_EQ(blob->GetFieldEditText(DS->FieldByName("NOTE")), "abcdefghijkl");
  blob->SetBlobPaintStyle(bpsIcon);
  EXPECT_EQ(Grid->GetCellText(Grid->Items(0), blob->GetIndex()), "(MEMO)");
}

// Everything is read from the column at the time of asking, so the test changes the column and
// asks the editor again, in part without reopening it.
TEST_F(GridPictureKindsTest, TheBlobEditorTakesItsPopupLimitAndGlyphFromTheColumn) {
  auto* blob = Column<TdxDBGridBlobColumn>("NOTE");
  auto* loose = Column<TdxDBGridBlobColumn>("");
  Show();
  Grid->SetFocus();
  // Row, column and editor are set in turn, on a grid that must already be shown and focused. The
  // result is null if the column opened another kind of editor, which is why callers check it.
  auto open = [&](TdxTreeListColumn* column, Integer row) {
    Grid->Items(row)->SetFocused(true);
    Grid->SetFocusedColumn(column->GetIndex());
    Grid->ShowFocusedEditor();
    EXPECT_EQ(Grid->State(), tlsEditing);
    return dynamic_cast<TdxInplaceDBTreeListBlobEdit*>(Grid->InplaceEditor());
  };
  // The popup by the blob's kind: a memo or a picture, or none.
  struct Popup {
    TdxBlobKind kind;
    const char* field;
    Integer popup;
  };
  // Popup 0 is the memo, 1 the picture and -1 none. The column's kind comes before the field's
  // type: bkPict over the memo field NOTE gives 1, and bkBlob over the same field gives -1.
  const Popup popups[] = {{bkMemo, "NOTE", 0}, {bkAuto, "NOTE", 0}, {bkPict, "NOTE", 1}, {bkAuto, "PIC", 1},
                          {bkBlob, "NOTE", -1}, {bkOle, "NOTE", -1}, {bkAuto, "DATA", -1}};
  for (const Popup& p : popups) {
    blob->SetFieldName(p.field);
    blob->SetBlobKind(p.kind);
    auto* editor = open(blob, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetPopupKind(), p.popup) << p.kind << " " << p.field;
  }
  auto* editor = open(loose, 0);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetPopupKind(), -1) << "no field";
  // This editor was never attached to a grid, so the query has to cope with there being no column
  // to ask.
  TdxInplaceDBTreeListBlobEdit alone(nullptr);
  EXPECT_EQ(alone.GetPopupKind(), -1) << "no column";

  // The glyph of a memo, empty over a Null field.
  blob->SetFieldName("NOTE");
  blob->SetBlobKind(bkMemo);
  // The glyph numbers are those of the cell icons: 3 for a memo over row 0, which has text, and 2
  // over the Null of row 1.
  EXPECT_EQ(open(blob, 0)->GetBlobGlyphKind(), 3);
  EXPECT_EQ(open(blob, 1)->GetBlobGlyphKind(), 2);

  // The memo's limit: the smaller positive one of the field's and the column's.
  editor = open(blob, 0);
  // Each entry holds the editor's own limit, the column's, and the result. Zero and negative
  // numbers mean no limit: 20 with 0 gives 20, 60 with 50 gives 50, and -5 with 0 gives 0.
  const std::tuple<Integer, Integer, Integer> limits[] = {{0, 50, 50}, {20, 50, 20}, {20, 0, 20},
                                                          {60, 50, 50}, {-5, 0, 0}, {0, -3, 0}};
  for (auto [field, column, limit] : limits) {
    editor->SetMaxLength(field);
    blob->SetMemoMaxLength(column);
    EXPECT_EQ(editor->GetMemoMaxLength(), limit) << field << " " << column;
  }

  // A popup the user resized leaves its size on the column.
  blob->SetMemoMaxLength(0);
  editor->DropDown();
  TCustomdxBlobPopup* popup = editor->BlobPopup();
  ASSERT_NE(popup, nullptr);
  // The column's popup size has not been touched, so these are the defaults; the new size below
  // differs from them in both directions.
  EXPECT_EQ(popup->Width(), 200);
  EXPECT_EQ(popup->Height(), 140);
  popup->SetBounds(popup->Left(), popup->Top(), 300, 200);
  // Closing is what stores the size, and cancelling is enough: it drops the edit but not the new
  // width and height.
  popup->CloseUp(dxbpCancel);
  EXPECT_EQ(blob->PopupWidth(), 300);
  EXPECT_EQ(blob->PopupHeight(), 200);
}

// DATA is a plain blob field, so the picture popup appears only because the column's kind is set
// to bkPict.
TEST_F(GridPictureKindsTest, TheBlobPicturePopupWritesThePictureTheHandlerLeaves) {
  auto* blob = Column<TdxDBGridBlobColumn>("DATA");
  blob->SetBlobKind(bkPict);
  TPictureSwap swap;
  blob->OnAssignPicture = TdxGraphicEditAssignPictureEvent(&swap, &TPictureSwap::Assign);
  Show();
  Grid->SetFocus();
  Grid->SetFocusedColumn(blob->GetIndex());
  Grid->ShowFocusedEditor();
  auto* editor = dynamic_cast<TdxInplaceDBTreeListBlobEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  // One full round: a 6 x 4 square goes to the clipboard, the popup opens, pastes it and closes
  // with OK, which is when the field is written.
  auto paste = [&](TColor color) {
    TBitmap square;
    square.SetSize(6, 4);
    square.Canvas()->Brush()->SetColor(color);
    square.Canvas()->FillRect(TRect{0, 0, 6, 4});
    Clipboard()->Assign(&square);
    editor->DropDown();
    // A failed assertion here leaves only this lambda, not the test, so the checks after the call
    // still run.
    ASSERT_NE(editor->BlobPopup(), nullptr);
    editor->BlobPopup()->PastePicture();
    editor->BlobPopup()->CloseUp(dxbpOK);
    Application->ProcessMessages();
  };
  paste(clRed);
  // The swap is still empty, so the handler is called once and the pasted picture goes through
  // unchanged.
  EXPECT_EQ(swap.Calls, 1);
  EXPECT_EQ(swap.Sender, blob);
  TField* data = DS->FieldByName("DATA");
  // A binary field that is no graphic field holds the bare bitmap file.
  EXPECT_EQ(data->AsString().substr(0, 2), "BM");
  TPicture back;
  LoadPicture(&back, nullptr, data->Value());
  EXPECT_EQ(back.Width(), 6);

  // Giving the bitmap a size makes Replacement a graphic, which switches the swap on. 3 x 9
  // differs from the pasted 6 x 4 in both directions, so the size read back tells which picture
  // was written.
  swap.Replacement.Bitmap()->SetSize(3, 9);
  paste(clRed);
  EXPECT_EQ(swap.Calls, 2);
  LoadPicture(&back, nullptr, data->Value());
  EXPECT_EQ(back.Width(), 3) << "the handler's picture is written";
  EXPECT_EQ(back.Height(), 9);
}

// ---------------------------------------------------------------------------
// Graphic.

TEST_F(GridPictureKindsTest, GraphicCellsPaintTheirPicturesStretched) {
  auto* graphic = Column<TdxDBGridGraphicColumn>("PIC", 120);
  Show();
  Grid->SetFocus();
  // The focus goes to the last row, which has no picture, so the rows checked below are painted as
  // unfocused ones.
  Grid->Items(3)->SetFocused(true);
  Application->ProcessMessages();
  UpdateWindow(Grid->Handle());
  // An 8 x 4 red picture and a 4 x 8 blue one, each as high as the row.
  TRect red = Cell(0, graphic), blue = Cell(1, graphic);
  // At full row height the 8 x 4 picture is two row heights wide, so in a row of 20 it covers 40
  // pixels from the left. Red must show within the first 20 and must be gone from 60 on.
  EXPECT_TRUE(Shows(TRect{red.Left, red.Top, red.Left + red.Height(), red.Bottom}, clRed));
  EXPECT_FALSE(Shows(TRect{red.Left + 3 * red.Height(), red.Top, red.Right, red.Bottom}, clRed))
      << "stretched in proportion, not to the cell's width";
  EXPECT_TRUE(Shows(blue, clBlue));
  EXPECT_FALSE(Shows(Cell(2, graphic), clRed));
  EXPECT_FALSE(Shows(Cell(2, graphic), clBlue));
  EXPECT_NE(graphic->Picture(), nullptr);
  cctest::savePng(Form, "dbgrid-graphic-cells.png");

  // A custom graphic is the program's: a designer shows empty cells.
  graphic->SetCustomGraphic(true);
  Grid->Invalidate();
  EXPECT_TRUE(Shows(Cell(0, graphic), clRed)) << "custom graphics still paint when running";
  // Both settings together empty the cells; a custom graphic alone still paints. They are reset
  // afterwards so that the loaded grid below starts from the ordinary state.
  graphic->SetDesigning(true);
  Grid->Invalidate();
  Application->ProcessMessages();
  UpdateWindow(Grid->Handle());
  EXPECT_FALSE(Shows(Cell(0, graphic), clRed));
  EXPECT_FALSE(Shows(Cell(1, graphic), clBlue));
  graphic->SetDesigning(false);
  graphic->SetCustomGraphic(false);

  // Loaded into nodes, the cells keep their pictures.
  Grid->SetKeyField("ID");
  // Up to here the rows came through grid mode. With the records loaded the grid keeps nodes of
  // its own, so the pictures must now be found by another path; the key field is set beforehand.
  Grid->SetOptions(Grid->Options() + TdxDBGridOptions{egoLoadAllRecords});
  Application->ProcessMessages();
  UpdateWindow(Grid->Handle());
  ASSERT_FALSE(Grid->IsGridMode());
  ASSERT_EQ(Grid->Count(), 4);
  EXPECT_TRUE(Shows(Cell(0, graphic), clRed));
  EXPECT_TRUE(Shows(Cell(1, graphic), clBlue));

  // Freed with its tool bar and picture (the sanitizers watch).
  delete graphic;
  // Any paint still pending is handled now, with the column gone, so a reference left behind in
  // the grid would come to light.
  Application->ProcessMessages();
}

// Unlike the blob popup, the tool bar's commands write to the field at once: the field is checked
// straight after each command, with the editor still open.
TEST_F(GridPictureKindsTest, TheGraphicEditorStoresAndClearsTheFieldsPicture) {
  auto* graphic = Column<TdxDBGridGraphicColumn>("PIC", 120);
  TPictureSwap swap;
  graphic->OnAssignPicture = TdxGraphicEditAssignPictureEvent(&swap, &TPictureSwap::Assign);
  Show();
  Grid->SetFocus();
  // Row 2 holds Null, so the test starts from an empty editor and the first paste has to create
  // the value.
  Grid->Items(2)->SetFocused(true);
  Grid->SetFocusedColumn(graphic->GetIndex());
  Grid->ShowFocusedEditor();
  auto* editor = dynamic_cast<TdxInplaceDBTreeListGraphicEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  TField* pic = DS->FieldByName("PIC");
  EXPECT_TRUE(pic->IsNull());
  EXPECT_TRUE(editor->IsValueEmpty());

  TBitmap green;
  green.SetSize(5, 5);
  green.Canvas()->Brush()->SetColor(clLime);
  green.Canvas()->FillRect(TRect{0, 0, 5, 5});
  Clipboard()->Assign(&green);
  editor->ToolBarCommand(ptbPaste);
  EXPECT_EQ(swap.Calls, 1);
  EXPECT_EQ(swap.Sender, graphic);
  // Pasting must put the data set into edit mode by itself, since the test never calls Edit; the
  // Post further down depends on it.
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_FALSE(pic->IsNull());
  EXPECT_FALSE(editor->IsValueEmpty());
  // The field keeps a graphic field's bitmap, which the column paints.
  EXPECT_EQ(pic->AsString().substr(0, 4), String("\x01\x00\x00\x01", 4));
  TPicture back;
  LoadPicture(&back, nullptr, pic->Value());
  EXPECT_EQ(back.Width(), 5);
  Grid->CloseEditor();
  DS->Post();
  // Moving the focus away has row 2 painted as an ordinary cell from the posted value, not by the
  // editor.
  Grid->Items(0)->SetFocused(true);
  Application->ProcessMessages();
  UpdateWindow(Grid->Handle());
  EXPECT_TRUE(Shows(Cell(2, graphic), clLime));

  // The handler puts its own picture in place of the pasted one.
  Grid->Items(2)->SetFocused(true);
  Grid->ShowFocusedEditor();
  // The editor is fetched again after reopening, since the earlier pointer belongs to an editing
  // session that was closed.
  editor = dynamic_cast<TdxInplaceDBTreeListGraphicEdit*>(Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  swap.Replacement.Bitmap()->SetSize(7, 2);
  // The clipboard still holds the green 5 x 5 square, so a result of 7 x 2 can only come from the
  // handler.
  editor->ToolBarCommand(ptbPaste);
  LoadPicture(&back, nullptr, pic->Value());
  EXPECT_EQ(back.Width(), 7);
  EXPECT_EQ(back.Height(), 2);

  // Deleting the picture makes the field Null.
  editor->ToolBarCommand(ptbDelete);
  EXPECT_TRUE(pic->IsNull());
  EXPECT_TRUE(editor->IsValueEmpty());
  EXPECT_EQ(swap.Calls, 2) << "a cleared picture is not offered to the handler";
}

// Switching the storing off also throws away the place held so far: both coordinates go from 40
// and 50 to -10000.
TEST_F(GridPictureKindsTest, GraphicColumnsForgetTheToolBarPlaceAndRestoreTheirDefaults) {
  auto* graphic = Column<TdxDBGridGraphicColumn>("PIC");
  graphic->SetPopupToolBarPos(TPoint{40, 50});
  graphic->SetPopupToolbarPosStored(true);
  EXPECT_EQ(graphic->PopupToolBarPos().X, 40);
  graphic->SetPopupToolbarPosStored(false);
  EXPECT_EQ(graphic->PopupToolBarPos().X, -10000);
  EXPECT_EQ(graphic->PopupToolBarPos().Y, -10000);
  // Every setting is first moved off its default, or RestoreDefaults would have nothing to prove.
  // The storing of the place is already off from above and must come back on.
  graphic->SetStretch(false);
  graphic->SetShadowSelection(false);
  graphic->SetQuickDraw(true);
  graphic->SetCustomGraphic(true);
  graphic->SetHeaderMaxLineCount(3);
  graphic->RestoreDefaults();
  EXPECT_TRUE(graphic->Stretch());
  EXPECT_TRUE(graphic->ShadowSelection());
  EXPECT_FALSE(graphic->QuickDraw());
  EXPECT_FALSE(graphic->CustomGraphic());
  EXPECT_TRUE(graphic->PopupToolbarPosStored());
  EXPECT_EQ(graphic->HeaderMaxLineCount(), 0);
}

// ---------------------------------------------------------------------------
// Form descriptions and Assign.

TEST_F(GridPictureKindsTest, EverySettingOfTheThreeKindsLoadsWritesBackAndIsCopied) {
  std::unique_ptr<TPictureKindsForm> root(new TPictureKindsForm(nullptr));
  root->SetName("PictureKindsForm1");
  auto* grid = new TdxDBGrid(root.get());
  grid->SetName("Grid1");
  auto* images = new TImageList(root.get());
  // The list needs a name because the columns' image properties are written as references to it,
  // as in "Images = Images1".
  images->SetName("Images1");
  // Two columns of each kind, the first with every setting away from its default.
  auto column = [&](TClass kind) { return grid->CreateColumnEx(kind, root.get()); };
  auto* blob = static_cast<TdxDBGridBlobColumn*>(column(TdxDBGridBlobColumn::StaticClass()));
  blob->SetMinWidth(30);
  blob->SetPopupBorder(pbSingle);
  blob->SetBlobKind(bkMemo);
  blob->SetBlobPaintStyle(bpsText);
  blob->SetAlwaysSaveText(true);
  blob->SetImmediatePopup(true);
  blob->SetMemoMaxLength(40);
  blob->SetMemoScrollBars(ssVertical);
  blob->SetMemoWantTabs(false);
  blob->SetMemoWordWrap(false);
  blob->SetPictureAutoSize(false);
  blob->SetPopupWidth(300);
  blob->SetPopupHeight(220);
  blob->SetSizeablePopup(false);
  blob->SetMaxDisplayLength(12);
  blob->SetShowExPopupItems(true);
  blob->SetShowPicturePopup(true);
  auto* graphic = static_cast<TdxDBGridGraphicColumn*>(column(TdxDBGridGraphicColumn::StaticClass()));
  graphic->SetCustomGraphic(true);
  graphic->SetHeaderMaxLineCount(2);
  graphic->PopupToolBar()->SetAlignment(ptaLeft);
  graphic->PopupToolBar()->SetButtons(TdxPopupToolBarButtons{ptbCopy, ptbCustom});
  graphic->PopupToolBar()->SetShowCaptions(false);
  graphic->PopupToolBar()->SetCustomButtonCaption("More");
  graphic->PopupToolBar()->SetVisible(false);
  graphic->SetPopupToolbarPosStored(false);
  graphic->SetQuickDraw(true);
  graphic->SetShadowSelection(false);
  graphic->SetStretch(false);
  auto* image = static_cast<TdxDBGridImageColumn*>(column(TdxDBGridImageColumn::StaticClass()));
  // Both image properties point to the one list, so loading has to resolve the same name twice.
  // The string lists are of different lengths, with fewer descriptions than values.
  image->SetAlignment(taRightJustify);
  image->SetImages(images);
  image->SetLargeImages(images);
  image->SetListWidth(90);
  image->ImageIndexes()->SetText("2\n0");
  image->SetMultiLineText(true);
  image->Values()->SetText("a\nb");
  image->Descriptions()->SetText("Alpha");
  image->SetShowDescription(true);
  image->SetDefaultImages(false);
  image->SetDropDownRows(4);
  image->SetPopupBorder(pbFrame3D);
  // These stay at their defaults. They are written and loaded along with the others, and later
  // serve as the targets of Assign.
  TdxTreeListColumn* blank[] = {column(TdxDBGridBlobColumn::StaticClass()),
                                column(TdxDBGridGraphicColumn::StaticClass()),
                                column(TdxDBGridImageColumn::StaticClass())};

  String text = ComponentToString(root.get());
  // The text is searched as a whole, so the two kinds that share PopupBorder were given different
  // values. The "'Alpha')" entry takes in the bracket that closes a string list.
  for (const char* setting :
       {"MinWidth = 30", "PopupBorder = pbSingle", "BlobKind = bkMemo", "BlobPaintStyle = bpsText",
        "AlwaysSaveText = True", "ImmediatePopup = True", "MemoMaxLength = 40", "MemoScrollBars = ssVertical",
        "MemoWantTabs = False", "MemoWordWrap = False", "PictureAutoSize = False", "PopupWidth = 300",
        "PopupHeight = 220", "SizeablePopup = False", "MaxDisplayLength = 12", "ShowExPopupItems = True",
        "ShowPicturePopup = True", "CustomGraphic = True", "HeaderMaxLineCount = 2",
        "PopupToolBar.Alignment = ptaLeft", "PopupToolBar.Buttons = [ptbCopy, ptbCustom]",
        "PopupToolBar.ShowCaptions = False", "PopupToolBar.CustomButtonCaption = 'More'",
        "PopupToolBar.Visible = False", "PopupToolbarPosStored = False", "QuickDraw = True",
        "ShadowSelection = False", "Stretch = False", "Alignment = taRightJustify", "Images = Images1",
        "LargeImages = Images1", "ListWidth = 90", "MultiLineText = True", "'Alpha')", "ShowDescription = True",
        "DefaultImages = False", "DropDownRows = 4", "PopupBorder = pbFrame3D"})
    EXPECT_NE(text.find(setting), String::npos) << setting;
  // Loading into a fresh form and writing again must give the same text. A setting that is written
  // but not read back would be missing from the second text.
  std::unique_ptr<TPictureKindsForm> again(new TPictureKindsForm(nullptr));
  StringToComponent(text, again.get());
  EXPECT_EQ(ComponentToString(again.get()), text);

  // Assign from a column of the same kind: its settings, as written, are the source's.
  auto settings = [](TComponent* c) {
    // The first line carries the object's own heading, so it is cut off and two columns are
    // compared by their settings alone.
    String s = ComponentToString(c);
    return s.substr(s.find('\n'));
  };
  TdxTreeListColumn* changed[] = {blob, graphic, image};
  for (Integer k = 0; k < 3; k++) {
    // The two must differ beforehand; otherwise the comparison after Assign could pass without
    // anything having been copied.
    EXPECT_NE(settings(blank[k]), settings(changed[k])) << k;
    blank[k]->Assign(changed[k]);
    EXPECT_EQ(settings(blank[k]), settings(changed[k])) << k;
  }
}

// For the eye: VELTRANE_PNG_DIR=dir saves the three kinds side by side, then
// with the memo popup and with the picture tool bar.
TEST_F(GridPictureKindsTest, RendersBlobImageAndGraphicColumnsWithTheirPopups) {
  auto* blob = Column<TdxDBGridBlobColumn>("NOTE", 70);
  auto* text = Column<TdxDBGridBlobColumn>("NOTE", 90);
  text->SetBlobPaintStyle(bpsText);
  // The first note is twelve characters long, so a limit of 6 shows "abcdef".
  text->SetMaxDisplayLength(6);
  auto* image = Column<TdxDBGridImageColumn>("STATE", 110);
  image->SetImages(cctest::colourImages(Form, {clRed, clLime, clBlue}));
  image->Values()->SetText("1\n2\n3");
  image->Descriptions()->SetText("Open\nClosed");
  image->SetShowDescription(true);
  auto* graphic = Column<TdxDBGridGraphicColumn>("PIC", 120);
  // The options are read, extended and set back, so the ones already on stay on.
  TdxDBGridOptionsEx ex = Grid->OptionsEx();
  ex.Include(egoShowButtonAlways);
  Grid->SetOptionsEx(ex);
  Show();
  Grid->SetFocus();
  cctest::savePng(Form, "dbgrid-picture-kinds.png");
  // With buttons now always shown, the images must still appear whole in their cells; only their
  // presence is checked here, not their place.
  for (Integer row = 0; row < 3; row++) EXPECT_TRUE(FindImage(Cell(row, image), image->Images(), row).has_value());
  for (TColor c : {clRed, clLime, clBlue}) EXPECT_FALSE(Shows(Cell(3, image), c));
  EXPECT_EQ(Grid->GetCellText(Grid->Items(2), image->GetIndex()), "3");
  EXPECT_EQ(Grid->GetCellText(Grid->Items(0), text->GetIndex()), "abcdef");

  // The memo popup below the focused blob cell.
  Grid->SetFocusedColumn(blob->GetIndex());
  Grid->ShowFocusedEditor();
  auto* blobEditor = dynamic_cast<TdxInplaceDBTreeListBlobEdit*>(Grid->InplaceEditor());
  ASSERT_NE(blobEditor, nullptr);
  blobEditor->DropDown();
  ASSERT_NE(blobEditor->BlobPopup(), nullptr);
  EXPECT_TRUE(IsWindowVisible(blobEditor->BlobPopup()->Handle()));
  Application->ProcessMessages();
  // Only the saving of the picture hangs on the variable; the checks around it run either way.
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveScreenToPng((String(dir) + "/dbgrid-blob-popup.png").c_str());
  // The popup is closed with Cancel, leaving the memo as it was, before the focus moves to the
  // graphic column.
  blobEditor->BlobPopup()->CloseUp(dxbpCancel);
  Application->ProcessMessages();

  // The picture tool bar beside the focused graphic cell.
  Grid->CloseEditor();
  Grid->SetFocusedColumn(graphic->GetIndex());
  Grid->ShowFocusedEditor();
  auto* graphicEditor = dynamic_cast<TdxInplaceDBTreeListGraphicEdit*>(Grid->InplaceEditor());
  ASSERT_NE(graphicEditor, nullptr);
  // The messages are handled first, so the tool bar has had its chance to appear before its
  // visibility is checked.
  Application->ProcessMessages();
  EXPECT_TRUE(graphicEditor->ToolBar()->Showing());
  if (const char* dir = std::getenv("VELTRANE_PNG_DIR"))
    SaveScreenToPng((String(dir) + "/dbgrid-graphic-toolbar.png").c_str());
}
