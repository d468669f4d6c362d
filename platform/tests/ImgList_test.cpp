/*
 * Checks image lists by drawing their images onto small in-memory canvases and comparing single
 * pixels or the whole surface with colours worked out by hand. Most tests share one 12 x 4 bitmap
 * that splits into three 4 x 4 images, so an index tells which coloured shape must appear. Later
 * tests follow a list through change notifications, a round trip through its text description, and
 * a drag over a real window, where a snapshot taken beforehand shows whether the screen was
 * restored.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/ImgList.h"
#include "platform/Streaming.h"
#include "platform/tests/GraphicsTestKit.h"
#include "platform/tests/WinTestKit.h"

namespace {

// Three 4 x 4 images side by side on olive: a red square, a blue bar, a lime dot.
std::unique_ptr<TBitmap> ThreeImagesOnOlive() {
  // In list coordinates the red square covers (1,1) to (2,2) of image 0, the blue bar is column 0
  // of image 1, and the lime dot is at (2,2) of image 2. Tests rely on these positions, so moving
  // a shape here changes their expected pixels.
  auto b = std::make_unique<TBitmap>();
  b->SetSize(12, 4);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clOlive);
  c->FillRect(Rect(0, 0, 12, 4));
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(1, 1, 3, 3));
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(4, 0, 5, 4));
  c->SetPixels(10, 2, clLime);
  return b;
}

}  // namespace

TEST(ImgList, AddMaskedSplitsTheBitmapAndLeavesTheMaskColourOut) {
  TImageList list(nullptr, 4, 4);
  auto bmp = ThreeImagesOnOlive();
  EXPECT_EQ(list.AddMasked(bmp.get(), clOlive), 0);
  EXPECT_EQ(list.Count(), 3);
  // The result is the index of the first image added, so a second batch of three starts at 3.
  EXPECT_EQ(list.AddMasked(bmp.get(), clOlive), 3);
  EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), clOlive) << "the caller's bitmap stays as it was";

  struct Case {
    const char* name;
    TDrawingStyle style;
    TColor bk;
    // True where masked pixels must let the canvas show through. The second case sets yellow as
    // well, to prove that dsTransparent ignores the background colour.
    bool transparent;
  } cases[] = {
      {"normal without background", dsNormal, clNone, true},
      {"transparent", dsTransparent, clYellow, true},
      {"normal on a background colour", dsNormal, clYellow, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.SetBkColor(c.bk);
    MemCanvas m(8, 8);
    Stripes(m);
    // A copy taken before drawing, since the stripes make any wrongly painted pixel differ from
    // its neighbours.
    auto before = m.pixels();
    list.Draw(&m.canvas, 2, 2, 0, c.style, itImage);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        bool inImage = x >= 2 && x < 6 && y >= 2 && y < 6;
        bool red = x >= 3 && x < 5 && y >= 3 && y < 5;
        // The image sits at (2,2), so its red square lands on 3..4 both ways. For example (2,2) is
        // inside the image but masked: it keeps its stripe in the first two cases and turns yellow
        // in the third.
        COLORREF want = red                            ? RGB(255, 0, 0)
                        : !inImage || c.transparent ? before[size_t(y) * 8 + x]
                                                       : RGB(255, 255, 0);
        ASSERT_EQ(m.at(x, y), want) << x << "," << y;
      }
  }
}

TEST(ImgList, MaskedWithClNoneEveryPixelStays) {
  TImageList list(nullptr, 4, 4);
  TBitmap white;
  white.SetSize(4, 4);
  white.Canvas()->Brush()->SetColor(clWhite);
  white.Canvas()->FillRect(Rect(0, 0, 4, 4));
  // With clNone no colour is taken as the mask, so even an all-white image is drawn completely
  // over the black canvas.
  list.AddMasked(&white, clNone);
  MemCanvas m(4, 4, RGB(0, 0, 0));
  list.Draw(&m.canvas, 0, 0, 0);
  for (COLORREF c : m.pixels()) ASSERT_EQ(c, RGB(255, 255, 255));

  // A bitmap made transparent with clNone is drawn whole as well.
  white.SetTransparentColor(clNone);
  white.SetTransparent(true);
  MemCanvas b(4, 4, RGB(0, 0, 0));
  b.canvas.Draw(0, 0, &white);
  EXPECT_EQ(b.at(2, 2), RGB(255, 255, 255));
}

TEST(ImgList, AddTakesAMaskAndGetBitmapGivesTheImageBack) {
  TImageList list(nullptr, 4, 4);
  auto bmp = ThreeImagesOnOlive();
  TBitmap mask;
  mask.SetMonochrome(true);
  mask.SetSize(12, 4);
  // In the mask, black marks pixels to draw and white marks pixels to leave out.
  mask.Canvas()->Brush()->SetColor(clBlack);
  mask.Canvas()->FillRect(Rect(0, 0, 12, 4));
  mask.Canvas()->Brush()->SetColor(clWhite);
  mask.Canvas()->FillRect(Rect(8, 0, 12, 4));  // the third image wholly transparent
  EXPECT_EQ(list.Add(bmp.get(), &mask), 0);
  ASSERT_EQ(list.Count(), 3);

  TBitmap out;
  list.GetBitmap(1, &out);
  EXPECT_EQ(out.Width(), 4);
  EXPECT_EQ(out.Canvas()->Pixels(0, 0), clBlue);
  // Add masks by the given bitmap and not by colour, so the olive around the bar is kept as image
  // content.
  EXPECT_EQ(out.Canvas()->Pixels(1, 0), clOlive);

  MemCanvas m(4, 4, RGB(9, 9, 9));
  list.Draw(&m.canvas, 0, 0, 2);
  for (COLORREF c : m.pixels()) ASSERT_EQ(c, RGB(9, 9, 9));

  // No mask at all: drawn opaque.
  TImageList plain(nullptr, 4, 4);
  plain.Add(bmp.get(), nullptr);
  plain.Draw(&m.canvas, 0, 0, 2);
  EXPECT_EQ(m.at(0, 0), COLORREF(clOlive));
  EXPECT_EQ(m.at(2, 2), COLORREF(clLime));
}

TEST(ImgList, IndexesAndSizesAreChecked) {
  TImageList list(nullptr, 4, 4);
  auto bmp = ThreeImagesOnOlive();
  list.AddMasked(bmp.get(), clOlive);
  // Moving image 0 to the end shifts the others down: the order becomes blue, lime, red, which is
  // why red is looked for at index 2.
  list.Move(0, 2);
  TBitmap out;
  list.GetBitmap(2, &out);
  EXPECT_EQ(out.Canvas()->Pixels(2, 2), clRed);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 2);
  try {
    list.Delete(5);
    FAIL() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "Invalid ImageList Index");
  }
  // Two images are left, so index 2 is the first one past the end.
  EXPECT_THROW(list.Replace(2, bmp.get(), nullptr), EInvalidOperation);
  try {
    TImageList::CreateSize(0, 16);
    FAIL() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "Invalid image size");
  }
  // Another size empties the list.
  list.SetWidth(8);
  EXPECT_EQ(list.Count(), 0);
  // Drawing out of range draws nothing and raises nothing.
  MemCanvas m(4, 4);
  list.Draw(&m.canvas, 0, 0, 7);
}

TEST(ImgList, ChangeLinksHearOfChangesAndOutliveTheList) {
  auto list = std::make_unique<TImageList>(nullptr, 4, 4);
  TChangeLink link;
  std::vector<TObject*> heard;
  link.OnChange = [&](TObject* s) { heard.push_back(s); };
  list->RegisterChanges(&link);
  EXPECT_EQ(link.Sender(), list.get());
  auto bmp = ThreeImagesOnOlive();
  list->AddMasked(bmp.get(), clOlive);
  // Adding three images in one call is heard as one change.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], list.get());

  // The two deletions and the new background colour stay silent until EndUpdate, which reports
  // them together as one change.
  list->BeginUpdate();
  list->Delete(0);
  list->Delete(0);
  list->SetBkColor(clRed);
  EXPECT_EQ(heard.size(), 1u);
  list->EndUpdate();
  EXPECT_EQ(heard.size(), 2u);

  {
    TChangeLink shortLived;
    list->RegisterChanges(&shortLived);
  }  // unregisters itself
  // The list must no longer refer to the link that has just gone out of scope; the remaining link
  // hears this as its third change.
  list->Clear();
  EXPECT_EQ(heard.size(), 3u);

  // The list dies before the link here, so it has to clear the link's sender or the link would
  // keep a dangling pointer.
  list.reset();
  EXPECT_EQ(link.Sender(), nullptr);
}

TEST(ImgList, DisabledImagesAreEmbossed) {
  TImageList list(nullptr, 4, 4);
  TBitmap b;
  b.SetSize(4, 4);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(Rect(0, 0, 4, 4));
  b.Canvas()->SetPixels(1, 1, clBlack);
  // Only the black pixel at (1,1) remains opaque. The embossed drawing shows it in the shadow
  // colour in place and in the highlight colour one pixel right and down, at (2,2).
  list.AddMasked(&b, clWhite);
  MemCanvas m(6, 6, RGB(100, 100, 100));
  // Whatever brush the canvas holds, the colours are solid, and the brush comes back.
  m.canvas.Brush()->SetStyle(bsDiagCross);
  list.Draw(&m.canvas, 0, 0, 0, false);
  EXPECT_EQ(m.canvas.Brush()->Style(), bsDiagCross);
  EXPECT_EQ(m.at(1, 1), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(m.at(2, 2), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(m.at(0, 0), RGB(100, 100, 100));
  EXPECT_EQ(m.at(3, 3), RGB(100, 100, 100));
}

TEST(ImgList, SelectedImagesBlendWithTheBlendColour) {
  TImageList list(nullptr, 4, 4);
  auto bmp = ThreeImagesOnOlive();
  list.AddMasked(bmp.get(), clOlive);
  list.SetBlendColor(clWhite);
  MemCanvas m(4, 4, RGB(0, 0, 0));
  list.Draw(&m.canvas, 0, 0, 0, dsSelected, itImage);
  // Red and white are mixed half and half: (255 + 255) / 2 = 255 for red, (0 + 255) / 2 = 127
  // rounded down for green and blue. The masked corner is not blended and stays black.
  EXPECT_EQ(m.at(1, 1), RGB(255, 127, 127));
  EXPECT_EQ(m.at(0, 0), RGB(0, 0, 0));
  // itMask draws the mask itself, white where the image is transparent and black where it is
  // opaque.
  list.Draw(&m.canvas, 0, 0, 0, dsNormal, itMask);
  EXPECT_EQ(m.at(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(m.at(1, 1), RGB(0, 0, 0));
}

namespace {
// A minimal owner for streaming: it reports its owned components as children, so they are written
// inside its description, and it registers the Images field so that reading can fill it by name.
class TImagesHolder : public TComponent {
  DECLARE_CLASS(TImagesHolder, TComponent)
  explicit TImagesHolder(TComponent* owner) : TComponent(owner) {}
  void GetChildren(const TGetChildProc& proc, TComponent*) override {
    for (Integer i = 0; i < ComponentCount(); ++i) proc(Components(i));
  }
  TImageList* Images = nullptr;
};
IMPLEMENT_CLASS(TImagesHolder, p) { p.Field("Images", &TImagesHolder::Images); }
}  // namespace

TEST(ImgList, FormDescriptionsKeepImagesMasksAndSettings) {
  std::unique_ptr<TImagesHolder> a(new TImagesHolder(nullptr));
  a->SetName("Holder");
  auto* list = new TImageList(a.get());
  list->SetName("Images");
  list->SetWidth(4);
  list->SetHeight(4);
  auto bmp = ThreeImagesOnOlive();
  list->AddMasked(bmp.get(), clOlive);
  list->AddMasked(bmp.get(), clOlive);  // five images: a second row in the stream
  // Six images less the last leaves five; index 4 is the blue bar of the second batch.
  list->Delete(5);
  list->SetBkColor(clInfoBk);
  String text = ComponentToString(a.get());
  EXPECT_NE(text.find("Bitmap = {"), String::npos) << text;
  EXPECT_NE(text.find("BkColor = clInfoBk"), String::npos) << text;

  std::unique_ptr<TImagesHolder> b(new TImagesHolder(nullptr));
  StringToComponent(text, b.get());
  ASSERT_NE(b->Images, nullptr);
  EXPECT_EQ(b->Images->Count(), 5);
  EXPECT_EQ(b->Images->Width(), 4);
  EXPECT_EQ(b->Images->BkColor(), clInfoBk);
  // The first and the last image are compared, so an error in splitting the rows again would show
  // in the second.
  for (int i : {0, 4}) {
    SCOPED_TRACE(i);
    // Both canvases start with the same unusual colour, so a lost mask shows up as a difference.
    MemCanvas want(4, 4, RGB(1, 2, 3)), got(4, 4, RGB(1, 2, 3));
    list->Draw(&want.canvas, 0, 0, i, dsTransparent, itImage);
    b->Images->Draw(&got.canvas, 0, 0, i, dsTransparent, itImage);
    EXPECT_EQ(got.pixels(), want.pixels());
  }

  std::unique_ptr<TImagesHolder> c(new TImagesHolder(nullptr));
  try {
    StringToComponent("object Holder: TImagesHolder\n  object Images: TImageList\n    Bitmap = {58580101}\n  end\nend\n",
                      c.get());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Failed to read ImageList data from stream"), String::npos) << e.Message();
  }
  // Asking an empty list for its handle still yields a usable one, with no images in it.
  auto* empty = new TImageList(b.get());
  EXPECT_EQ(ImageList_GetImageCount(empty->Handle()), 0);
  HIMAGELIST h = b->Images->Handle();
  EXPECT_EQ(ImageList_GetImageCount(h), 5);
  b.reset();
  // Destroying the owner destroys its lists, and the old handle value must then no longer lead to
  // one.
  EXPECT_EQ(ImageListFromHandle(h), nullptr);
}

using ImgListDrag = WinTest;

TEST_F(ImgListDrag, TheDragImageFollowsAndLeavesNoTrace) {
  HWND w = top(0, 0, 40, 30);
  // Messages waiting after the window's creation are handled first, so that a late paint does not
  // wipe out the stripes drawn next.
  ProcessPendingMessages();
  HDC dc = GetWindowDC(w);
  for (int x = 0; x < 40; x += 2) {
    TRect r{x, 0, x + 1, 30};
    ::FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
  }
  ReleaseDC(w, dc);
  auto before = pixels(w);

  TDragImageList drag(nullptr, 4, 4);
  auto bmp = ThreeImagesOnOlive();
  drag.AddMasked(bmp.get(), clOlive);
  // The hot spot (2,2) is subtracted from the drag position: at (10,10) the image starts at (8,8),
  // and its red pixel (1,1) appears at (9,9).
  ASSERT_TRUE(drag.SetDragImage(0, 2, 2));
  ASSERT_TRUE(drag.BeginDrag(w, 10, 10));
  EXPECT_TRUE(drag.Dragging());
  EXPECT_EQ(drag.ImageRect(), Rect(8, 8, 12, 12));
  // Takes a fresh snapshot at each call; rows are 40 pixels wide, and the top byte is dropped
  // because only the colour counts.
  auto at = [&](int x, int y) { return pixels(w)[size_t(y) * 40 + x] & 0xFFFFFF; };
  EXPECT_EQ(at(9, 9), 0xFF0000u);  // red (pixels are 0x00RRGGBB)
  EXPECT_EQ(at(8, 8), before[8 * 40 + 8] & 0xFFFFFF);

  drag.DragMove(20, 15);
  // After the move to (20,15) the image starts at (18,13), so the old place must show its stripes
  // again and red must appear at (19,14).
  EXPECT_EQ(at(9, 9), before[9 * 40 + 9] & 0xFFFFFF);
  EXPECT_EQ(at(19, 14), 0xFF0000u);
  drag.HideDragImage();
  EXPECT_EQ(drag.ImageRect(), TRect{});
  // Showing it again brings the image back at the last drag position without another move.
  drag.ShowDragImage();
  EXPECT_EQ(at(19, 14), 0xFF0000u);
  EXPECT_TRUE(drag.EndDrag());
  EXPECT_FALSE(drag.Dragging());
  EXPECT_EQ(pixels(w), before);
}
