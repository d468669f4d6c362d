#include "platform/Clipbrd.h"

#include "platform/Graphics.h"
#include "platform/WinGdi.h"
#include "platform/WinPrivate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include "platform/tests/MetafileTestKit.h"
#include "platform/tests/WinTestKit.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const UINT CF_RTF = RegisterClipboardFormat("Rich Text Format");

// The pixels of a bitmap, top row first, as 0xRRGGBB.
std::vector<DWORD> Pixels(HBITMAP bmp) {
  BITMAP bm;
  GetObject(bmp, sizeof bm, &bm);
  BITMAPINFO info;
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = -bm.bmHeight;
  std::vector<DWORD> px(size_t(bm.bmWidth * bm.bmHeight));
  GetDIBits(nullptr, bmp, 0, UINT(bm.bmHeight), px.data(), &info, DIB_RGB_COLORS);
  for (DWORD& p : px) p &= 0xFFFFFF;
  return px;
}

// Two pixels, red then blue, as a 24-bit bottom-up DIB.
std::string TwoPixelDib() {
  std::string dib(40, '\0');
  auto put = [&](size_t at, DWORD v, int bytes) {
    for (int i = 0; i < bytes; ++i) dib[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
  };
  put(0, 40, 4);   // header size
  put(4, 2, 4);    // width
  put(8, 1, 4);    // height, bottom-up
  put(12, 1, 2);   // planes
  put(14, 24, 2);  // bits per pixel
  dib += std::string("\x00\x00\xFF" "\xFF\x00\x00" "\x00\x00", 8);  // B,G,R per pixel, row padded
  return dib;
}

}  // namespace

TEST(Clipboard, TextAndRegisteredFormatsHeadless) {
  EXPECT_EQ(RegisterClipboardFormat("rich text format"), CF_RTF);
  EXPECT_GE(CF_RTF, 0xC000u);
  char name[64];
  EXPECT_EQ(GetClipboardFormatName(CF_RTF, name, sizeof name), 16);
  EXPECT_STREQ(name, "Rich Text Format");

  Clipboard()->SetAsText("caf\xE9\r\nline two");
  EXPECT_EQ(Clipboard()->AsText(), "caf\xE9\r\nline two");
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_FALSE(Clipboard()->HasFormat(CF_RTF));
  EXPECT_EQ(GetClipboardOwner(), TClipboard::Window());

  // A change outside a bracket replaces everything; inside one, the first
  // change empties and the next ones add.
  const char rtf[] = "{\\rtf1 x}";
  Clipboard()->SetBuffer(CF_RTF, rtf, sizeof rtf);
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
  Clipboard()->Open();
  Clipboard()->SetAsText("plain");
  Clipboard()->SetBuffer(CF_RTF, rtf, sizeof rtf);
  Clipboard()->Close();
  EXPECT_EQ(Clipboard()->AsText(), "plain");
  EXPECT_EQ(Clipboard()->GetBuffer(CF_RTF), std::string(rtf, sizeof rtf));
  EXPECT_EQ(Clipboard()->FormatCount(), 2);
  EXPECT_EQ(Clipboard()->Formats(0), CF_TEXT);
  EXPECT_EQ(Clipboard()->Formats(1), CF_RTF);
  EXPECT_THROW(Clipboard()->Formats(2), EListError);

  char small[4];
  EXPECT_EQ(Clipboard()->GetTextBuf(small, sizeof small), 3);
  EXPECT_STREQ(small, "pla");

  Clipboard()->Clear();
  EXPECT_EQ(Clipboard()->FormatCount(), 0);
  EXPECT_EQ(Clipboard()->AsText(), "");
}

// What the editor does: text through TClipboard, then RTF added with the
// raw calls without emptying, read back as a block.
TEST(Clipboard, RawCallsAndGlobalBlocks) {
  Clipboard()->SetAsText("text");
  ASSERT_TRUE(OpenClipboard(nullptr));
  const char rtf[] = "{\\rtf1 y}";
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof rtf);
  std::memcpy(GlobalLock(mem), rtf, sizeof rtf);
  GlobalUnlock(mem);
  EXPECT_EQ(SetClipboardData(CF_RTF, mem), mem);
  HANDLE back = GetClipboardData(CF_RTF);
  EXPECT_EQ(GlobalSize(back), sizeof rtf);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(back)), rtf);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(Clipboard()->AsText(), "text");
  EXPECT_EQ(GetClipboardData(CF_RTF), nullptr);  // closed
  EXPECT_EQ(SetClipboardData(CF_TEXT, GlobalAlloc(0, 1)), nullptr);

  // Another thread cannot open it meanwhile.
  Clipboard()->Open();
  bool otherOpened = true;
  std::thread([&] { otherOpened = OpenClipboard(nullptr); }).join();
  EXPECT_FALSE(otherOpened);
  Clipboard()->Close();

  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  HGLOBAL m = GlobalAlloc(GHND, 3);
  EXPECT_EQ(GlobalFree(m), nullptr);
  EXPECT_EQ(GlobalFree(m), m);  // already freed
  EXPECT_EQ(GlobalSize(m), 0u);
}

// With a GUI application the store follows the desktop's clipboard, text
// converted between Windows-1252 with CR LF and UTF-8 with LF.
TEST(Clipboard, MirrorsTheDesktopClipboard) {
  // The platform's own application: a second one would take the display from the window backend.
  winpriv::ensureQt();
  QClipboard* desktop = QGuiApplication::clipboard();

  const char rtf[] = "{\\rtf1 z}";
  Clipboard()->Open();
  Clipboard()->SetAsText("caf\xE9\r\nend");
  Clipboard()->SetBuffer(CF_RTF, rtf, sizeof rtf);
  Clipboard()->SetBuffer(RegisterClipboardFormat("Veltrane Nodes"), "ab", 2);
  Clipboard()->Close();
  EXPECT_EQ(desktop->text(), QString::fromUtf8("caf\u00e9\nend"));
  const QMimeData* mime = desktop->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->data("text/rtf"), QByteArray(rtf, sizeof rtf));
  EXPECT_EQ(mime->data("application/x-veltrane-Veltrane Nodes"), QByteArray("ab"));
  EXPECT_EQ(GetClipboardOwner(), TClipboard::Window());

  std::string dib = TwoPixelDib();
  Clipboard()->SetBuffer(CF_DIB, dib.data(), Integer(dib.size()));
  QImage shown = desktop->image();
  ASSERT_EQ(shown.size(), QSize(2, 1));
  EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown.pixel(1, 0) & 0xFFFFFF, 0x0000FFu);

  QImage picture(1, 2, QImage::Format_RGB32);
  picture.setPixel(0, 0, 0xFF123456);
  picture.setPixel(0, 1, 0xFF654321);
  desktop->setImage(picture);
  ASSERT_TRUE(Clipboard()->HasFormat(CF_DIB));
  EXPECT_EQ(Pixels(static_cast<HBITMAP>(Clipboard()->GetAsHandle(CF_BITMAP))),
            (std::vector<DWORD>{0x123456, 0x654321}));

  // Another program copies.
  auto* other = new QMimeData;
  other->setText(QString::fromUtf8("na\u00efve\nZ\u20acR"));
  other->setData("text/rtf", QByteArray("{\\rtf1 other}"));
  desktop->setMimeData(other);
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_EQ(Clipboard()->AsText(), "na\xEFve\r\nZ\x80R");
  EXPECT_EQ(Clipboard()->GetBuffer(CF_RTF), "{\\rtf1 other}");
  EXPECT_FALSE(Clipboard()->HasFormat(RegisterClipboardFormat("Veltrane Nodes")));
}

// Under X11 Qt answers one owner of the desktop's clipboard after another with
// the same object, holding the new owner's offer: what the desktop offers is read
// again whenever it says that it changed, whatever object it comes in.
TEST(Clipboard, EveryCopyOfAnotherProgramIsReadWhenTheDesktopSaysItChanged) {
  winpriv::ensureQt();
  QClipboard* desktop = QGuiApplication::clipboard();
  auto* other = new QMimeData;
  other->setText(" AAA");
  desktop->setMimeData(other);
  EXPECT_EQ(Clipboard()->AsText(), " AAA");
  EXPECT_EQ(Clipboard()->AsText(), " AAA");

  other->setText(QString::fromUtf8(" BBB \u00fc"));
  emit desktop->changed(QClipboard::Clipboard);
  EXPECT_EQ(Clipboard()->AsText(), " BBB \xFC");

  // Then a picture alone: the text is gone.
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(0xFF336699);
  other->clear();
  other->setImageData(picture);
  emit desktop->changed(QClipboard::Clipboard);
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
  ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_EQ(Pixels(static_cast<HBITMAP>(Clipboard()->GetAsHandle(CF_BITMAP))), std::vector<DWORD>(6, 0x336699));

  // What the program copies itself stays its own, also once the desktop has told of it.
  Clipboard()->SetAsText("mine");
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(GetClipboardOwner(), TClipboard::Window());
  EXPECT_EQ(desktop->text(), "mine");
}

// Metafiles offered by another program are taken by what their bytes are, under
// the names programs give them; a metafile the program copies is offered with
// its bytes under the usual names, beside a picture of it.
TEST(Clipboard, MetafilesCrossTheDesktopClipboardWithTheirBytes) {
  using metafiletest::Kind;
  winpriv::ensureQt();
  QClipboard* desktop = QGuiApplication::clipboard();
  const std::string emf = metafiletest::Sample(Kind::Enhanced), wmf = metafiletest::Sample(Kind::Placeable),
                    bare = metafiletest::Sample(Kind::Bare);
  struct Case {
    const char* type;
    std::string bytes;
    UINT format;  // 0: nothing taken
  };
  const Case offers[] = {
      {"image/x-emf", emf, CF_ENHMETAFILE},
      {"application/x-openoffice-emf;windows_formatname=\"Image EMF\"", emf, CF_ENHMETAFILE},
      {"image/x-wmf", wmf, CF_METAFILEPICT},
      {"Windows/Metafile", bare, CF_METAFILEPICT},
      {"image/x-wmf", emf, CF_ENHMETAFILE},
      {"image/x-emf", "not a metafile at all", 0},
      {"image/x-veltrane-metafile", "", 0},
  };
  for (const Case& c : offers) {
    SCOPED_TRACE(c.type);
    auto* mime = new QMimeData;
    mime->setData(c.type, QByteArray(c.bytes.data(), qsizetype(c.bytes.size())));
    desktop->setMimeData(mime);
    EXPECT_EQ(Clipboard()->HasFormat(CF_ENHMETAFILE), c.format == CF_ENHMETAFILE);
    EXPECT_EQ(Clipboard()->HasFormat(CF_METAFILEPICT), c.format == CF_METAFILEPICT);
    if (!c.format) continue;
    EXPECT_EQ(Clipboard()->GetBuffer(Word(c.format)), c.bytes);
    TPicture pasted;
    pasted.Assign(Clipboard());
    ASSERT_NE(dynamic_cast<TMetafile*>(pasted.Graphic()), nullptr);
    EXPECT_EQ(pasted.Width(), metafiletest::kWidth);
  }

  for (const auto& [bytes, type] : {std::pair{emf, "image/x-emf"}, std::pair{wmf, "image/x-wmf"}}) {
    SCOPED_TRACE(type);
    TPicture copied;
    TStringStream in(bytes);
    copied.Metafile()->LoadFromStream(&in);
    Clipboard()->Assign(&copied);
    const QMimeData* offered = desktop->mimeData();
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->data(type), QByteArray(bytes.data(), qsizetype(bytes.size())));
    EXPECT_TRUE(offered->hasImage());
  }
  // A metafile drawn here has no standard bytes: it goes under a name of ours
  // only, and another of our programs takes it back.
  TMetafile drawn;
  drawn.SetWidth(20);
  drawn.SetHeight(10);
  {
    TMetafileCanvas canvas(&drawn, nullptr);
    canvas.Rectangle(2, 2, 18, 8);
  }
  Clipboard()->Assign(&drawn);
  const QMimeData* offered = desktop->mimeData();
  ASSERT_NE(offered, nullptr);
  EXPECT_FALSE(offered->hasFormat("image/x-emf"));
  const QByteArray own = offered->data("image/x-veltrane-metafile");
  ASSERT_FALSE(own.isEmpty());
  auto* again = new QMimeData;
  again->setData("image/x-veltrane-metafile", own);
  desktop->setMimeData(again);
  EXPECT_EQ(Clipboard()->GetBuffer(CF_ENHMETAFILE), own.toStdString());
  Clipboard()->Clear();
}

// A picture put as one format is offered as the other.
TEST(Clipboard, PicturesTravelAsBitmapOrDib) {
  std::string dib = TwoPixelDib();
  Clipboard()->SetBuffer(CF_DIB, dib.data(), Integer(dib.size()));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_EQ(Clipboard()->FormatCount(), 2);
  auto bmp = static_cast<HBITMAP>(Clipboard()->GetAsHandle(CF_BITMAP));
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(Pixels(bmp), (std::vector<DWORD>{0xFF0000, 0x0000FF}));

  // A bitmap handed over is the clipboard's; its DIB makes the same bitmap.
  BITMAPINFO info;
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = -1;
  void* bits = nullptr;
  HBITMAP mine = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bits, nullptr);
  DWORD colours[] = {0xFF102030, 0xFF405060, 0xFF708090};
  std::memcpy(bits, colours, sizeof colours);
  Clipboard()->SetAsHandle(CF_BITMAP, mine);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB));
  std::string back = Clipboard()->GetBuffer(CF_DIB);
  ASSERT_GT(back.size(), 40u);
  Clipboard()->SetBuffer(CF_DIB, back.data(), Integer(back.size()));
  EXPECT_EQ(Pixels(static_cast<HBITMAP>(Clipboard()->GetAsHandle(CF_BITMAP))),
            (std::vector<DWORD>{0x102030, 0x405060, 0x708090}));
  Clipboard()->Clear();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_BITMAP));
}

// Two viewers in a chain: the first one hears of every change and passes it
// on; a viewer leaving the chain is taken out whether it is first or not.
class ClipboardViewers : public WinTest {};

TEST_F(ClipboardViewers, TheChainHearsEveryChangeAndMendsItselfWhenAViewerLeaves) {
  HWND a = top(0, 0, 10, 10), b = top(20, 0, 10, 10);
  HWND nextOfB = nullptr;
  handler = [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
    // b passes what it hears to the viewer it was given, as a viewer must.
    if (h == b && m == WM_DRAWCLIPBOARD && nextOfB) SendMessage(nextOfB, m, wp, lp);
    if (h == b && m == WM_CHANGECBCHAIN) {
      if (reinterpret_cast<HWND>(wp) == nextOfB) nextOfB = reinterpret_cast<HWND>(lp);
      else if (nextOfB) SendMessage(nextOfB, m, wp, lp);
    }
    return false;
  };
  HWND before = GetClipboardViewer();
  EXPECT_EQ(SetClipboardViewer(a), before);
  EXPECT_EQ(messages(WM_DRAWCLIPBOARD, a).size(), 1u);  // joining reads the clipboard once
  nextOfB = SetClipboardViewer(b);
  EXPECT_EQ(nextOfB, a);
  log.clear();

  Clipboard()->SetAsText("one");
  EXPECT_EQ(messages(WM_DRAWCLIPBOARD, b).size(), 1u);
  EXPECT_EQ(messages(WM_DRAWCLIPBOARD, a).size(), 1u);
  // Opening and closing without a change tells nobody.
  OpenClipboard(nullptr);
  CloseClipboard();
  EXPECT_EQ(messages(WM_DRAWCLIPBOARD).size(), 2u);

  // a leaves from behind b: b hears of it and links past it.
  log.clear();
  ChangeClipboardChain(a, nullptr);
  ASSERT_EQ(messages(WM_CHANGECBCHAIN, b).size(), 1u);
  EXPECT_EQ(nextOfB, nullptr);
  Clipboard()->Clear();
  EXPECT_EQ(messages(WM_DRAWCLIPBOARD, a).size(), 0u);
  EXPECT_EQ(messages(WM_DRAWCLIPBOARD, b).size(), 1u);

  // The first viewer leaving hands the chain to the one it names.
  ChangeClipboardChain(b, before);
  EXPECT_EQ(GetClipboardViewer(), before);
  log.clear();
  Clipboard()->SetAsText("two");
  EXPECT_TRUE(messages(WM_DRAWCLIPBOARD, b).empty());
}
