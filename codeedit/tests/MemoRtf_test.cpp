// The memo's text as RTF: streams, the clipboard, a drop through RTF, the
// default pop-up menu and colour-scheme files.
#include "codeedit/dcmemo.h"
#include "codeedit/dcparser.h"
#include "platform/Clipbrd.h"
#include "platform/Dialogs.h"
#include "platform/Menus.h"
#include "platform/SysUtils.h"
#include "platform/tests/CommonControlsTestKit.h"
#include "platform/tests/TestFiles.h"
#include "codeedit/tests/MemoTestKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace memo_rtf {

class MemoRtfTest : public MemoControlsTest {
protected:
  std::vector<String> lines(TCustomDCMemo* M) {
    // Compares line by line, so line breaks themselves are not part of the result.
    std::vector<String> out;
    for (Integer i = 0; i < M->Lines()->Count(); i++) out.push_back(M->Lines()->Strings(i));
    return out;
  }
};

String TempPath(const String& Name) {
  const char* dir = std::getenv("TMPDIR");
  // The process id keeps runs at the same time from using each other's files.
  return String(dir ? dir : "/tmp") + "/veltrane-memo-rtf-" + IntToStr(Integer(getpid())) + "-" + Name;
}

TEST_F(MemoRtfTest, ExportImportAndStreams) {
  TDCMemo* sql = memo();
  // The parser gets the memo's owner as its own, so it is freed along with that owner and not by
  // the test.
  sql->SetSyntaxParser(new TSqlParser(sql->Owner()));
  sql->SetText("select 'x' -- c");
  TMemoryStream rtf;
  sql->SaveToRtf(&rtf);
  String data(static_cast<const char*>(rtf.Memory()), static_cast<size_t>(rtf.Size()));
  EXPECT_EQ(data.rfind("{\\rtf1\\ansi ", 0), 0u);
  EXPECT_NE(data.find("{\\b "), String::npos);  // the keyword's bold

  TDCMemo* plain = memo();
  // Saving leaves the position at the end, so the stream is rewound for InsertRtf. The LoadFromRtf
  // calls below get their streams just as the writing left them.
  rtf.SetPosition(0);
  plain->InsertRtf(&rtf);
  EXPECT_EQ(lines(plain), (std::vector<String>{"select 'x' -- c"}));

  // Saved and loaded back: the same text, nothing to undo, not modified, the caret at the start.
  plain->SetText("first {line}\r\n\tsecond \\ line\r\nthird");
  // Braces and backslashes are RTF's own syntax, and a tab is a control word there, so they come
  // back only if they are escaped on the way out.
  std::vector<String> before = lines(plain);
  TMemoryStream saved;
  plain->SaveToRtf(&saved);
  plain->SetText("other");
  plain->Source()->SetCaret(3, 0);
  // Typing first gives the memo an undo step, a modified state and a caret away from the start, so
  // the checks after the load show that it resets them.
  plain->Source()->TypeText("x");
  plain->LoadFromRtf(&saved);
  EXPECT_EQ(lines(plain), before);
  EXPECT_EQ(plain->Source()->UndoList()->Count(), 0);
  EXPECT_FALSE(plain->Source()->Modified());
  EXPECT_EQ(plain->Source()->CaretX(), 0);
  EXPECT_EQ(plain->Source()->CaretY(), 0);
  // Data that is no RTF goes in as plain lines.
  TMemoryStream text;
  // Eight bytes: two words of three letters and the line break, without a closing zero.
  text.WriteBuffer("one\r\ntwo", 8);
  plain->LoadFromRtf(&text);
  EXPECT_EQ(lines(plain), (std::vector<String>{"one", "two"}));
}

TEST_F(MemoRtfTest, UserTextComesBackUnchanged) {
  // The last text holds bytes above 127 and a control byte, which have to survive RTF's seven-bit
  // form.
  const String texts[] = {"select first_page, last_page\r\nfrom book_pages", "_page", "\xe9 \xef \x80 \x01"};
  Word rtf = static_cast<Word>(CF_RTF());
  for (const String& text : texts) {
    TDCMemo* from = memo();
    from->SetText(text);
    // Read back from the memo, so both sides have been split into lines in the same way.
    std::vector<String> want = lines(from);
    TMemoryStream saved;
    from->SaveToRtf(&saved);
    TDCMemo* to = memo();
    to->LoadFromRtf(&saved);
    EXPECT_EQ(lines(to), want) << text;

    // Through the clipboard's RTF (no text beside it, so that the paste reads the RTF).
    from->SetClipboardType(cbRtf);
    from->Source()->SelectAll();
    from->CopyToClipboard();
    String data = Clipboard()->GetBuffer(rtf);
    // Setting the buffer anew leaves RTF as the only format, so a paste that went for plain text
    // would find none.
    Clipboard()->SetBuffer(rtf, data.data(), static_cast<Integer>(data.size()));
    ASSERT_FALSE(Clipboard()->HasFormat(CF_TEXT));
    // Emptied so that the text loaded from the stream cannot pass for the pasted one.
    to->SetText(String());
    to->SetClipboardType(cbRtf);
    to->PasteFromClipboard();
    EXPECT_EQ(lines(to), want) << text;
  }
}

// What an independent reader makes of the export.
TEST_F(MemoRtfTest, AnOfficeSuiteReadsTheExport) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "soffice is not installed: no independent RTF reader to check the export with";
  // A profile of its own keeps the converter away from the user's settings and from an instance
  // that is already running.
  String profile = TempPath("profile");
  struct {
    bool Sql;
    String Text, Utf8;
  } cases[] = {{true, "select 'x' -- c", "select 'x' -- c"}, {false, "\xe9 \xef \x80", "\xC3\xA9 \xC3\xAF \xE2\x82\xAC"}};
  // The second case gives its text in Windows-1252 and the expected result in UTF-8: the byte 80
  // hex is the euro sign, three bytes in UTF-8.
  for (auto& c : cases) {
    TDCMemo* m = memo();
    if (c.Sql) m->SetSyntaxParser(new TSqlParser(m->Owner()));
    m->SetText(c.Text);
    TMemoryStream rtf;
    m->SaveToRtf(&rtf);
    String file = TempPath(c.Sql ? "sql.rtf" : "accents.rtf");
    {
      // The inner block closes the file, so all its bytes are written before the converter opens
      // it.
      std::ofstream out(file, std::ios::binary);
      out.write(static_cast<const char*>(rtf.Memory()), rtf.Size());
    }
    String outDir = TempPath("txt");
    String cmd = "soffice -env:UserInstallation=file://" + profile +
                 " --headless --convert-to \"txt:Text (encoded):UTF8\" --outdir " + outDir + " " + file + " > /dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    // Removed before the result is checked, because a failed ASSERT leaves the test at once.
    std::remove(file.c_str());
    ASSERT_EQ(rc, 0) << "the conversion failed: " << cmd;
    // The converter keeps the base name and changes the extension, so "sql.rtf" comes out as
    // "sql.txt" in the output directory.
    String txt = outDir + "/" + ExtractFileName(ChangeFileExt(file, ".txt"));
    std::ifstream in(txt, std::ios::binary);
    ASSERT_TRUE(in.good()) << "the conversion wrote nothing: " << txt;
    std::stringstream text;
    text << in.rdbuf();
    std::remove(txt.c_str());
    String got = text.str();
    // The byte order mark and the line ends at the end of the file belong to the converter's text
    // format, not to the memo's text, so they are taken off before comparing.
    if (got.rfind("\xEF\xBB\xBF", 0) == 0) got = got.substr(3);
    while (!got.empty() && (got.back() == '\n' || got.back() == '\r')) got.pop_back();
    EXPECT_EQ(got, c.Utf8);
  }
  std::system(("rm -rf " + profile + " " + TempPath("txt")).c_str());
}

TEST_F(MemoRtfTest, TheClipboard) {
  TDCMemo* m = memo();
  m->SetText("alpha beta\r\ngamma delta\r\nepsilon");
  Word rtf = static_cast<Word>(CF_RTF());
  struct {
    TClipboardType Type;
    bool Select;
    bool Rtf;
  } cases[] = {{cbRtf, true, true}, {cbNormal, true, false}, {cbRtf, false, false}};
  for (auto& c : cases) {
    // Plain text put there first clears the RTF of the case before, so HasFormat tells only about
    // this copy.
    Clipboard()->SetAsText("before");
    m->SetClipboardType(c.Type);
    if (c.Select) m->Source()->SelectRange(smStream, 6, 0, 5, 1);
    else m->Source()->SetSelectionMode(smNone);
    m->CopyToClipboard();
    EXPECT_EQ(Clipboard()->HasFormat(rtf), c.Rtf);
    if (c.Select) {
      EXPECT_EQ(Clipboard()->AsText(), "beta\r\ngamma");
    }
    if (c.Rtf) {
      String data = Clipboard()->GetBuffer(rtf);
      ASSERT_FALSE(data.empty());
      // The data ends with a zero byte and has no other, so readers that take it as a C string get
      // all of it.
      EXPECT_EQ(data.back(), '\0');
      EXPECT_EQ(data.find('\0'), data.size() - 1);
    }
  }

  // A block copied here pastes as a block.
  m->SetClipboardType(cbRtf);
  // Columns 0 to 2 of two lines give "al" and "ga". Pasted at column 7 of the last line, the
  // second piece needs a new line, filled with seven spaces to stay under the first.
  m->Source()->SelectRange(smBlock, 0, 0, 2, 1);
  m->CopyToClipboard();
  m->Source()->SetSelectionMode(smNone);
  m->Source()->SetCaret(7, 2);
  m->PasteFromClipboard();
  EXPECT_EQ(lines(m), (std::vector<String>{"alpha beta", "gamma delta", "epsilonal", "       ga"}));

  // RTF from another program's window is a stream.
  m->SetText("xy");
  // Still the RTF of the block copy. It is put back below under another window's name.
  String data = Clipboard()->GetBuffer(rtf);
  auto* other = make<TEdit>(m->Parent(), 0, 205, 40, 16);
  // Emptying the clipboard while this window has it open makes the edit control its owner, as if
  // another program had copied.
  OpenClipboard(other->Handle());
  EmptyClipboard();
  HANDLE h = GlobalAlloc(GMEM_MOVEABLE, data.size());
  std::memcpy(GlobalLock(h), data.data(), data.size());
  GlobalUnlock(h);
  // From here the memory belongs to the clipboard, so it is not freed here.
  SetClipboardData(rtf, h);
  CloseClipboard();
  // The block flag is set on purpose, and the paste must ignore it because the memo does not own
  // the clipboard. As a stream, "al" and "ga" split "xy" into "xal" and "gay"; as a block they
  // would give "xaly" and " ga".
  TCustomMemoSource::SetClipboardBlockFlag(1);
  m->Source()->SetCaret(1, 0);
  m->PasteFromClipboard();
  EXPECT_EQ(lines(m), (std::vector<String>{"xal", "gay"}));

  // CanPaste and read-only sources.
  m->SetReadOnly(true);
  EXPECT_FALSE(m->CanPaste());
  m->PasteFromClipboard();
  EXPECT_EQ(lines(m), (std::vector<String>{"xal", "gay"}));
  m->SetReadOnly(false);
  Clipboard()->SetAsText("t");
  EXPECT_TRUE(m->CanPaste());
  Clipboard()->SetBuffer(rtf, data.data(), static_cast<Integer>(data.size()));
  // With RTF alone on the clipboard, CanPaste depends on the memo's clipboard type: yes for cbRtf,
  // no for cbNormal.
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_TRUE(m->CanPaste());
  m->SetClipboardType(cbNormal);
  EXPECT_FALSE(m->CanPaste());
}

TEST_F(MemoRtfTest, DraggingThroughRtfMovesTheSameText) {
  for (TClipboardType type : {cbNormal, cbRtf}) {
    TDCMemo* m = memo();
    m->SetClipboardType(type);
    m->SetText("abc def\r\nghi");
    m->Source()->SelectRange(smStream, 0, 0, 3, 0);
    // The target is behind "gh" on the second line, and the selection of "abc" must stay for the
    // drop to move. It leaves " def" behind and makes "ghabci".
    m->Source()->SetCaretKeepingSelection(2, 1);
    EXPECT_TRUE(m->DropSelection(false));
    EXPECT_EQ(lines(m), (std::vector<String>{" def", "ghabci"})) << type;
  }
}

TEST_F(MemoRtfTest, TheDefaultPopupMenu) {
  TDCMemo* m = memo();
  m->SetText("some text");
  m->SetFocus();
  struct TShown {
    TPopupMenu* Menu = nullptr;
    std::vector<String> Captions;
    std::vector<bool> Enabled;
  } shown;
  // Kept to be put back, since the new hook refers to locals of this test.
  auto old = PopupMenuHook;
  PopupMenuHook = [&](TPopupMenu* Menu, TControl*, TPoint) {
    shown.Menu = Menu;
    shown.Captions.clear();
    shown.Enabled.clear();
    for (Integer i = 0; i < Menu->Items()->Count(); i++) {
      shown.Captions.push_back(Menu->Items()->Items(i)->Caption());
      shown.Enabled.push_back(Menu->Items()->Items(i)->Enabled());
    }
    return true;
  };
  auto rightClick = [&] {
    // Cleared before each click, so a menu that does not open shows as null rather than as the one
    // before.
    shown = TShown();
    cctest::moveTo(m->ClientToScreen({60, 5}));
    mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
    Application->ProcessMessages();
  };
  rightClick();
  EXPECT_EQ(shown.Menu, nullptr);  // UseDefaultMenu is off
  // Without this the text set above could leave something to undo, and the first item's state
  // would not be certain.
  m->Source()->ClearUndo();
  m->SetUseDefaultMenu(true);
  Clipboard()->SetAsText("clip");
  rightClick();
  ASSERT_NE(shown.Menu, nullptr);
  EXPECT_EQ(shown.Captions,
            (std::vector<String>{"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-", "Se&lect All"}));
  // Nothing to undo, no selection: Undo, Cut, Copy and Delete off.
  EXPECT_EQ(shown.Enabled, (std::vector<bool>{false, true, false, false, true, false, true, true}));
  // The default menu is shown without becoming the memo's PopupMenu property.
  EXPECT_EQ(m->PopupMenu(), nullptr);
  m->Source()->SelectRange(smStream, 0, 0, 4, 0);
  m->SetReadOnly(true);
  rightClick();
  // With a selection in a read-only memo, Copy comes on, while Cut, Paste and Delete are off
  // although there is text to paste.
  EXPECT_EQ(shown.Enabled, (std::vector<bool>{false, true, false, true, false, false, true, true}));
  m->SetReadOnly(false);
  auto* own = new TPopupMenu(m->Owner());
  own->Items()->Add(new TMenuItem(own));
  m->SetPopupMenu(own);
  rightClick();
  // A menu of the memo's own goes before the default one, even with UseDefaultMenu on.
  EXPECT_EQ(shown.Menu, own);
  m->SetPopupMenu(nullptr);

  PopupMenuHook = old;

  // A look at the menu open over the memo: taken from inside the menu's own loop.
  if (std::getenv("VELTRANE_PNG_DIR")) {
    m->Source()->SetSelectionMode(smNone);
    // An open menu runs its own message loop, so the right click does not return until it closes.
    // The timer fires inside that loop, stops itself, takes the picture and sends Escape to close
    // the menu.
    SetTimer(m->Handle(), 77, 50, [](HWND H, UINT, UINT_PTR, DWORD) {
      KillTimer(H, 77);
      SaveScreenToPng((String(std::getenv("VELTRANE_PNG_DIR")) + "/memo-default-menu.png").c_str());
      SimulateKey(VK_ESCAPE, true);
      SimulateKey(VK_ESCAPE, false);
    });
    rightClick();
    Application->ProcessMessages();
  }
}

TEST_F(MemoRtfTest, ColourSchemeFiles) {
  TMemoEnvOptions* o = NewOptions<TMemoEnvOptions>();
  o->SetDefaults();
  String saved;
  // Answers both dialogs. It reads the saved name by reference, so the name filled in after the
  // save is the one the load gets.
  auto old = SetCommonDialogHook([&](TCommonDialogRequest& R) {
    EXPECT_EQ(R.Filter, "Color scheme (*.rgb)|*.RGB");
    EXPECT_TRUE(R.Options.Contains(ofHideReadOnly));
    if (R.Kind == cdkSave) {
      EXPECT_EQ(R.Title, "Save color styles");
      R.FileName = TempPath("scheme.txt");
      return true;
    }
    EXPECT_EQ(R.Title, "Load color styles");
    R.FileName = saved;
    return true;
  });
  TColor before = o->TextStyles()->Items(1)->Color();
  EXPECT_TRUE(o->SaveColorStyles());
  // The dialog answered with "scheme.txt", but the file is found as "scheme.RGB": saving puts its
  // own extension in place of the one given.
  saved = TempPath("scheme.RGB");
  std::ifstream in(saved);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("TextStyles = <"), String::npos);
  EXPECT_EQ(o->TextStyles()->Count(), 15);
  // Changed after the save, so the old colour can come back only from the file.
  o->TextStyles()->Items(1)->SetColor(clFuchsia);
  EXPECT_TRUE(o->LoadColorStyles());
  EXPECT_EQ(o->TextStyles()->Items(1)->Color(), before);
  // Still 15: the loaded styles replace the ones there and are not added to them.
  EXPECT_EQ(o->TextStyles()->Count(), 15);
  // Cancelled: nothing changes.
  SetCommonDialogHook([](TCommonDialogRequest&) { return false; });
  o->TextStyles()->Items(1)->SetColor(clFuchsia);
  EXPECT_FALSE(o->LoadColorStyles());
  EXPECT_FALSE(o->SaveColorStyles());
  // The colour set just before the two cancelled dialogs stays, so neither of them touched the
  // styles.
  EXPECT_EQ(o->TextStyles()->Items(1)->Color(), clFuchsia);
  SetCommonDialogHook(old);
  std::remove(saved.c_str());
  o->Free();
}

// The editor's files (its text, its text as RTF, a colour scheme) are written whole or not at all.
TEST_F(MemoRtfTest, AFileThatCannotBeWrittenWholeKeepsItsOldBytes) {
  TTestDir Dir;
  const String Path = Dir.File("saved");
  TDCMemo* M = memo();
  M->SetSyntaxParser(new TSqlParser(M->Owner()));
  // Enough lines to take the text well past the 1000 bytes allowed below.
  for (int I = 0; I < 200; I++) M->Lines()->Add("select " + IntToStr(I) + " from dual -- a line of the script");
  TMemoEnvOptions* O = NewOptions<TMemoEnvOptions>();
  O->SetDefaults();
  struct Writer {
    const char* Name;
    std::function<void()> Save;
  } Writers[] = {
      {"the text", [&] { M->Lines()->SaveToFile(Path); }},
      {"the text as RTF", [&] { SaveFileSafely(Path, [&](TStream* S) { M->SaveToRtf(S); }); }},
      {"a colour scheme", [&] { O->SaveColorStylesToFile(Path); }},
  };
  for (const Writer& W : Writers) {
    SCOPED_TRACE(W.Name);
    WriteTextFile(Path, "kept");
    String Error;
    try {
      // The limit lasts as long as this object. It ends when the exception leaves the block,
      // before the handler runs, so the later reads and the second save work without it.
      TFullDisk Full(1000);
      W.Save();
    } catch (const EWriteError& E) {
      Error = E.Message();
    }
    // Also fails when no exception came, since the message is then still empty.
    EXPECT_EQ(Error, "Cannot write file \"" + Path + "\". File too large");
    EXPECT_EQ(ReadTextFile(Path), "kept");
    // A save that fails must clear away its temporary file as well as keep the old one.
    EXPECT_TRUE(LeftTemporaryFiles(Dir.Path()).empty());
    W.Save();
    // The same save now succeeds, and its size shows that the first attempt really had to run into
    // the limit.
    EXPECT_GT(ReadTextFile(Path).size(), 1000u);
  }
  O->Free();
}

}  // namespace memo_rtf
