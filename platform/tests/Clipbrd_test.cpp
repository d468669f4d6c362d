#include "platform/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

const UINT CF_RTF = RegisterClipboardFormat("Rich Text Format");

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
  int argc = 1;
  char prog[] = "clip";
  char* argv[] = {prog};
  QGuiApplication app(argc, argv);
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
