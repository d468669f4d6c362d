// The clipboard: the system's clipboard functions over an in-process store,
// global memory blocks to carry the data, and the class library's TClipboard.
//
// When a Qt GUI application exists, the store is mirrored to the desktop's
// clipboard from the main thread: text as UTF-8 with LF line ends (CF_TEXT
// holds Windows-1252 with CR LF), "Rich Text Format" as text/rtf, other
// registered formats under application/x-veltrane-<name>. What another
// program puts there is read back the same way, and then has no owner.
// Without a GUI application (headless, tests) only the store is used.
//
// Pictures: CF_DIB is a block (a BMP file without its file header), CF_BITMAP
// a bitmap handle that the clipboard takes over; either is offered as the
// other too, and goes to the desktop as an image. TClipboard's Assign of
// pictures comes with the graphics classes.
#pragma once

#include "platform/Classes.h"
#include "platform/WinTypes.h"

#include <string>

using HGLOBAL = HANDLE;

VELTRANE_EXCEPTION(EClipboardException, Exception);

// Standard formats; registered formats count from 0xC000.
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_LOCALE = 16;

// --- Global memory blocks --------------------------------------------------------

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// nullptr when out of memory. Blocks are always zero-filled.
HGLOBAL GlobalAlloc(UINT Flags, size_t Bytes);
// The block's bytes; nullptr for a handle that is not a live block.
void* GlobalLock(HGLOBAL Mem);
BOOL GlobalUnlock(HGLOBAL Mem);
size_t GlobalSize(HGLOBAL Mem);
// nullptr on success, Mem when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL Mem);

// --- The system's clipboard functions ----------------------------------------------

// The same name (ignoring case) gives the same number.
UINT RegisterClipboardFormat(const char* Name);
// Copies the name of a registered format; returns its length, 0 when unknown.
int GetClipboardFormatName(UINT Format, char* Name, int MaxCount);
// Fails while another thread has the clipboard open.
BOOL OpenClipboard(HWND NewOwner);
BOOL CloseClipboard();
// Removes every format; the window that opened the clipboard becomes its owner.
BOOL EmptyClipboard();
// The clipboard takes Mem (a GlobalAlloc block; for CF_BITMAP a bitmap) and
// frees what it held for the format. The clipboard must be open. Returns
// Mem, nullptr on failure.
HANDLE SetClipboardData(UINT Format, HANDLE Mem);
// The clipboard's block for the format (it stays the clipboard's); the
// clipboard must be open. nullptr when absent.
HANDLE GetClipboardData(UINT Format);
BOOL IsClipboardFormatAvailable(UINT Format);
int CountClipboardFormats();
// The format after Format (0: the first); 0 after the last.
UINT EnumClipboardFormats(UINT Format);
// The window that emptied the clipboard last; nullptr for another program's data.
HWND GetClipboardOwner();
// Counts every change of the clipboard's contents.
DWORD GetClipboardSequenceNumber();

// The clipboard viewer chain: the first viewer is sent WM_DRAWCLIPBOARD when a
// change of the contents is closed (and when it joins), and passes it on to
// the viewer it was given when it joined. Returns the viewer that was first.
HWND SetClipboardViewer(HWND NewViewer);
// Takes Remove out of the chain: the first viewer becomes Next when it is
// Remove, else it is sent WM_CHANGECBCHAIN (Remove, Next) to pass along.
BOOL ChangeClipboardChain(HWND Remove, HWND Next);
// The first viewer of the chain, nullptr when none.
HWND GetClipboardViewer();

// --- TClipboard ---------------------------------------------------------------------

class TClipboard : public TPersistent {
  DECLARE_CLASS(TClipboard, TPersistent)
  TClipboard() = default;

  // Open and Close nest; the first change inside a bracket empties the
  // clipboard, later ones add formats. A change outside a bracket replaces
  // the whole contents.
  void Open();
  void Close();
  void Clear();

  String AsText();
  void SetAsText(const String& Value);
  // The text up to BufSize - 1 characters and a zero; returns its length.
  Integer GetTextBuf(char* Buffer, Integer BufSize);
  void SetTextBuf(const char* Buffer);

  bool HasFormat(Word Format);
  // The clipboard's block (it stays the clipboard's), nullptr when absent.
  HANDLE GetAsHandle(Word Format);
  // The clipboard takes Value, a GlobalAlloc block.
  void SetAsHandle(Word Format, HANDLE Value);
  // The bytes of a format as one block; "" when absent.
  std::string GetBuffer(Word Format);
  void SetBuffer(Word Format, const void* Buffer, Integer Size);

  Integer FormatCount();
  Word Formats(Integer Index);

  // The window this class opens the clipboard with; the owner after it wrote.
  static HWND Window();
  // The application sets its own window here.
  static void SetWindow(HWND Value);

private:
  void Adding();

  int FOpenRefCount = 0;
  bool FEmptied = false;
};

// The process's clipboard object, made on first use.
TClipboard* Clipboard();
// Replaces it (the old one is returned, not freed); nullptr: a new default.
TClipboard* SetClipboard(TClipboard* NewClipboard);
