/*
 * Keeps a process-wide clipboard with the Win32 clipboard calls on top, and exchanges its contents
 * with the desktop's clipboard through Qt. Data travels in blocks from a small global-memory heap,
 * which the store owns once they are accepted. Contents are pulled from the desktop lazily, before
 * an open or a query, and pushed back when an open bracket that changed something closes. Reading
 * and writing data need the clipboard opened by the calling thread. TClipboard wraps this in
 * counted Open and Close calls, and its setters replace the old contents once per outermost
 * bracket.
 */
#include "platform/Clipbrd.h"

#include "platform/WinApi.h"
#include "platform/WinGdi.h"
#include "platform/WinMetafile.h"
#include "platform/WinPrivate.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// --- Global memory -----------------------------------------------------------------

namespace {

// Bytes holds at least one element even for a zero-length request, so GlobalLock still has an
// address to give; Size keeps the length that was asked for.
struct GlobalBlock {
  std::vector<char> Bytes;
  size_t Size = 0;
};

// Live lists the blocks that exist. A handle is looked up here by value before it is dereferenced,
// so a stale or foreign one is refused rather than followed.
struct GlobalHeap {
  std::mutex Lock;
  std::set<GlobalBlock*> Live;
};

// The heap is never destroyed, so it can still be used while static objects are torn down at exit.
// Store() does the same.
GlobalHeap& Heap() {
  static GlobalHeap* h = new GlobalHeap;
  return *h;
}

// The lock covers the lookup only. The returned pointer stays good until someone frees the block,
// so callers must not race with GlobalFree.
GlobalBlock* Block(HGLOBAL mem) {
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> g(h.Lock);
  auto* b = static_cast<GlobalBlock*>(mem);
  return h.Live.count(b) ? b : nullptr;
}

}  // namespace

// The flags are ignored: every block is zero-filled and keeps one address for its whole life.
// Returns null when memory runs out.
HGLOBAL GlobalAlloc(UINT, size_t Bytes) {
  auto* b = new (std::nothrow) GlobalBlock;
  if (!b) return nullptr;
  try {
    b->Bytes.assign(Bytes ? Bytes : 1, 0);
  } catch (const std::bad_alloc&) {
    delete b;
    return nullptr;
  }
  b->Size = Bytes;
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> g(h.Lock);
  h.Live.insert(b);
  return b;
}

// Locking keeps no count and pins nothing; the address is valid until GlobalFree, whether or not
// GlobalUnlock is called.
void* GlobalLock(HGLOBAL Mem) {
  GlobalBlock* b = Block(Mem);
  return b ? b->Bytes.data() : nullptr;
}

BOOL GlobalUnlock(HGLOBAL Mem) { return Block(Mem) != nullptr; }

size_t GlobalSize(HGLOBAL Mem) {
  GlobalBlock* b = Block(Mem);
  return b ? b->Size : 0;
}

// Follows the Win32 convention: null means freed, and the handle itself comes back when it was not
// a live block. Looking up and erasing under one lock lets just one of two competing calls delete
// the block.
HGLOBAL GlobalFree(HGLOBAL Mem) {
  GlobalHeap& h = Heap();
  std::lock_guard<std::mutex> g(h.Lock);
  auto* b = static_cast<GlobalBlock*>(Mem);
  if (!h.Live.erase(b)) return Mem;
  delete b;
  return nullptr;
}

// --- The store ----------------------------------------------------------------------

namespace {

const char RtfName[] = "Rich Text Format";
// A registered format travels under this prefix plus its name, so "Foo" is offered as
// "application/x-veltrane-Foo" and SyncFromDesktop can recover the name.
const char MimePrefix[] = "application/x-veltrane-";

// Lock guards the contents and the open state. It is recursive so that code Qt runs during a
// desktop update can call back into the clipboard functions on the same thread. When both picture
// formats are present, one was made from the other.
struct ClipStore {
  std::recursive_mutex Lock;
  std::map<UINT, HGLOBAL> Data;        // owned blocks, by format
  std::map<UINT, HBITMAP> Bitmaps;     // owned bitmaps (CF_BITMAP)
  // Names outlast the data: ClearData leaves them, so an id stays valid once it has been handed
  // out.
  std::map<UINT, String> FormatNames;  // registered formats
  UINT NextFormat = 0xC000;
  std::thread::id OpenedBy;
  bool IsOpen = false;
  HWND Opener = nullptr;
  // Set from Opener by EmptyClipboard, and null after contents were taken from the desktop.
  HWND Owner = nullptr;
  bool Changed = false;  // during the current open bracket
  DWORD Sequence = 0;
  HWND Viewer = nullptr;  // first window of the clipboard viewer chain
  // The desktop's side, on the main thread: the clipboard whose changes we hear,
  // whether it changed since we last read or wrote it, and whether we are writing.
  QPointer<QClipboard> Watched;
  // Atomic because the change handler sets it without taking Lock. It starts true so that the
  // first sync reads what the desktop already holds.
  std::atomic<bool> DesktopChanged{true};
  bool Giving = false;
};

ClipStore& Store() {
  static ClipStore* s = new ClipStore;
  return *s;
}

// Ignores case, so "foo" and "Foo" share one id. Returns 0 when the name is unknown, which is
// never a registered id.
UINT FindFormat(ClipStore& s, const String& name) {
  for (const auto& [id, n] : s.FormatNames)
    if (SameText(n, name)) return id;
  return 0;
}

UINT RegisterFormat(ClipStore& s, const String& name) {
  if (UINT id = FindFormat(s, name)) return id;
  UINT id = s.NextFormat++;
  s.FormatNames[id] = name;
  return id;
}

// Copies exactly the requested size, not the padding byte of an empty block. A dead handle gives
// an empty string.
std::string BlockBytes(HGLOBAL mem) {
  void* p = GlobalLock(mem);
  return p ? std::string(static_cast<char*>(p), GlobalSize(mem)) : std::string();
}

HGLOBAL NewBlock(const std::string& bytes) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (mem && !bytes.empty()) std::memcpy(GlobalLock(mem), bytes.data(), bytes.size());
  return mem;
}

void DropBitmap(ClipStore& s) {
  auto it = s.Bitmaps.find(CF_BITMAP);
  if (it == s.Bitmaps.end()) return;
  DeleteObject(it->second);
  s.Bitmaps.erase(it);
}

void DropBlock(ClipStore& s, UINT format) {
  auto it = s.Data.find(format);
  if (it == s.Data.end()) return;
  GlobalFree(it->second);
  s.Data.erase(it);
}

// Takes ownership of mem. Setting the handle that is already stored must not free it, hence the
// comparison before GlobalFree.
void Put(ClipStore& s, UINT format, HGLOBAL mem) {
  auto it = s.Data.find(format);
  if (it != s.Data.end()) {
    if (it->second != mem) GlobalFree(it->second);
    it->second = mem;
  } else {
    s.Data[format] = mem;
  }
  if (format == CF_DIB) DropBitmap(s);  // a bitmap made from an older picture
  ++s.Sequence;
  s.Changed = true;
}

// The counterpart of Put for bitmaps: the DIB goes, since it would describe the older picture.
void PutBitmap(ClipStore& s, HBITMAP bmp) {
  auto it = s.Bitmaps.find(CF_BITMAP);
  if (it != s.Bitmaps.end() && it->second != bmp) DropBitmap(s);
  s.Bitmaps[CF_BITMAP] = bmp;
  DropBlock(s, CF_DIB);
  ++s.Sequence;
  s.Changed = true;
}

// --- Pictures: a CF_DIB block is a BMP file without its 14-byte file header.

DWORD LittleEndian(const std::string& b, size_t at, int bytes) {
  DWORD v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | Byte(b[at + size_t(i)]);
  return v;
}

// Rebuilds the missing file header so that Qt's BMP reader can load the block. Returns a null
// image when the data is too short or Qt can't read it.
QImage ImageFromDib(const std::string& dib) {
  // The fields read below reach up to byte 36, and 40 bytes is the size of the basic info header.
  if (dib.size() < 40) return QImage();
  DWORD headerSize = LittleEndian(dib, 0, 4);
  DWORD bits = LittleEndian(dib, 14, 2), compression = LittleEndian(dib, 16, 4);
  DWORD colours = LittleEndian(dib, 32, 4);
  // A zero colour count means a full palette at 8 bits or less, so 8 bits gives 256 entries.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  // With the 40-byte header, bit-field pixels are preceded by three 4-byte masks; longer headers
  // carry the masks inside themselves.
  DWORD masks = headerSize == 40 && compression == 3 ? 12 : 0;
  // Where the pixels start, counted from the start of the file. A 24-bit picture without a palette
  // gives 14 + 40 = 54; an 8-bit one with a full palette gives 14 + 40 + 1024 = 1078.
  DWORD offset = 14 + headerSize + masks + colours * 4;
  DWORD size = DWORD(14 + dib.size());
  std::string file = "BM";
  for (DWORD v : {size, DWORD(0), offset})
    for (int i = 0; i < 4; ++i) file += char((v >> (8 * i)) & 0xFF);
  file += dib;
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(file.data()), int(file.size()), "BMP");
  return image;
}

// Lets Qt write a whole BMP file and cuts off its first 14 bytes. An empty string means there was
// no image or it could not be saved, and callers then store nothing.
std::string DibFromImage(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP") ||
      bytes.size() <= 14)
    return std::string();
  return std::string(bytes.constData() + 14, size_t(bytes.size() - 14));
}

HBITMAP BitmapFromImage(const QImage& image) {
  if (image.isNull()) return nullptr;
  BITMAPINFO info;
  info.bmiHeader.biWidth = image.width();
  // A negative height asks for rows from the top down, the order in which QImage keeps them.
  info.bmiHeader.biHeight = -image.height();
  info.bmiHeader.biBitCount = 32;
  HBITMAP bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  if (QImage* target = winpriv::bitmapImage(bmp)) *target = image.convertToFormat(QImage::Format_RGB32);
  return bmp;
}

// The picture on the clipboard, from either picture format.
QImage Picture(ClipStore& s) {
  // The bitmap is preferred because it needs no decoding; the DIB is parsed only when no usable
  // bitmap is there.
  auto b = s.Bitmaps.find(CF_BITMAP);
  if (b != s.Bitmaps.end())
    if (QImage* image = winpriv::bitmapImage(b->second)) return *image;
  auto d = s.Data.find(CF_DIB);
  return d == s.Data.end() ? QImage() : ImageFromDib(BlockBytes(d->second));
}

bool HasPicture(const ClipStore& s) { return s.Bitmaps.count(CF_BITMAP) || s.Data.count(CF_DIB); }

// Every format on offer, the one picture format made from the other included.
std::set<UINT> Offered(const ClipStore& s) {
  // The set is sorted and free of duplicates, which EnumClipboardFormats needs to step from one
  // format to the next.
  std::set<UINT> out;
  for (const auto& [f, mem] : s.Data) out.insert(f);
  if (HasPicture(s)) {
    out.insert(CF_BITMAP);
    out.insert(CF_DIB);
  }
  return out;
}

// Frees every block, so handles obtained earlier from GetClipboardData are dead afterwards.
void ClearData(ClipStore& s) {
  for (auto& [f, mem] : s.Data) GlobalFree(mem);
  s.Data.clear();
  DropBitmap(s);
  ++s.Sequence;
  s.Changed = true;
}

// The desktop's clipboard, when a GUI application runs and this is its thread.
// Its changes are heard from then on: under X11 Qt answers one owner after
// another with the same object, so what it offers is read again when it says it
// changed, not when its address differs.
QClipboard* DesktopClipboard(ClipStore& s) {
  // Off the application's thread, or with no GUI application, the result is null and the store
  // works on its own.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || QThread::currentThread() != app->thread()) return nullptr;
  QClipboard* clip = QGuiApplication::clipboard();
  // Connects once per clipboard object. Watched becomes null if Qt destroys the object, so a later
  // one is connected again and read afresh.
  if (clip && s.Watched != clip) {
    s.Watched = clip;
    s.DesktopChanged = true;
    QObject::connect(clip, &QClipboard::changed, clip, [](QClipboard::Mode mode) {
      ClipStore& st = Store();
      // Changes to the X11 selection are ignored, and so is the signal caused by our own write in
      // MirrorToDesktop.
      if (mode == QClipboard::Clipboard && !st.Giving) st.DesktopChanged = true;
    });
  }
  return clip;
}

// --- Metafiles on the desktop: the bytes of a standard file under the names
// programs give them; our own format only under a name of ours.

const char* const EnhancedMetafileTypes[] = {"image/x-emf", "image/emf"};
const char* const WindowsMetafileTypes[] = {"image/x-wmf", "image/wmf"};
const char OwnMetafileType[] = "image/x-veltrane-metafile";

// Which standard metafile a desktop type names, by the names programs use for
// them (parameters and case aside); None for any other type.
winpriv::MetafileFormat MetafileTypeOf(const QString& type) {
  const QString t = type.section(';', 0, 0).trimmed().toLower();
  for (const char* name : {"image/x-emf", "image/emf", "application/x-emf", "application/emf", "image/x-mgx-emf",
                           "application/x-openoffice-emf"})
    if (t == QLatin1String(name)) return winpriv::MetafileFormat::Enhanced;
  for (const char* name : {"image/x-wmf", "image/wmf", "application/x-wmf", "application/wmf", "windows/metafile",
                           "application/x-msmetafile", "image/x-win-metafile", "application/x-openoffice-wmf"})
    if (t == QLatin1String(name)) return winpriv::MetafileFormat::Windows;
  return winpriv::MetafileFormat::None;
}

// The bytes decide the type, not the clipboard format they were stored under. The same data goes
// out under each name of its kind, so a reader that knows only one of them still finds it.
void OfferMetafile(QMimeData* mime, const std::string& bytes) {
  QByteArray data(bytes.data(), qsizetype(bytes.size()));
  switch (winpriv::standardMetafileFormat(bytes)) {
    case winpriv::MetafileFormat::Enhanced:
      for (const char* t : EnhancedMetafileTypes) mime->setData(t, data);
      break;
    case winpriv::MetafileFormat::Windows:
      for (const char* t : WindowsMetafileTypes) mime->setData(t, data);
      break;
    case winpriv::MetafileFormat::None:
      mime->setData(OwnMetafileType, data);
      break;
  }
}

// Another program's metafiles: what the bytes are decides the format, whatever
// the name said; bytes of neither kind are left.
void TakeMetafiles(ClipStore& s, const QMimeData* mime) {
  for (const QString& type : mime->formats()) {
    const bool own = type == QLatin1String(OwnMetafileType);
    if (!own && MetafileTypeOf(type) == winpriv::MetafileFormat::None) continue;
    QByteArray data = mime->data(type);
    std::string bytes(data.constData(), size_t(data.size()));
    UINT format = 0;
    switch (winpriv::standardMetafileFormat(bytes)) {
      case winpriv::MetafileFormat::Enhanced: format = CF_ENHMETAFILE; break;
      case winpriv::MetafileFormat::Windows: format = CF_METAFILEPICT; break;
      // Unrecognised bytes are accepted only under our own type, and only if there are any.
      case winpriv::MetafileFormat::None: format = own && !bytes.empty() ? CF_ENHMETAFILE : 0; break;
    }
    // The first usable type wins. The same metafile often arrives under several names, and storing
    // it again would lose the earlier block.
    if (format && !s.Data.count(format)) s.Data[format] = NewBlock(bytes);
  }
}

// Drops a carriage return only when a line feed follows, so "a\r\nb" becomes "a\nb" and a lone one
// stays.
std::string TextToDesktop(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return AnsiToUtf8(out);
}

// The reverse of TextToDesktop. A line feed that already has its carriage return is left alone, so
// "\r\n" does not grow to "\r\r\n".
std::string TextFromDesktop(const QString& text) {
  String ansi = Utf8ToAnsi(text.toStdString());
  std::string out;
  for (size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] == '\n' && (i == 0 || ansi[i - 1] != '\r')) out += '\r';
    out += ansi[i];
  }
  return out;
}

// Builds one QMimeData with everything that has a desktop form. Formats that are neither pictures,
// text, metafiles nor registered names stay in the store only.
void MirrorToDesktop(ClipStore& s) {
  QClipboard* clip = DesktopClipboard(s);
  if (!clip) return;
  auto* mime = new QMimeData;
  if (HasPicture(s)) mime->setImageData(Picture(s));
  for (const auto& [format, mem] : s.Data) {
    std::string bytes = BlockBytes(mem);
    if (format == CF_ENHMETAFILE || format == CF_METAFILEPICT) {
      OfferMetafile(mime, bytes);
    } else if (format == CF_TEXT) {
      // CF_TEXT ends at its first null; whatever the block holds after it is not text.
      std::string text = bytes.substr(0, bytes.find('\0'));
      mime->setText(QString::fromStdString(TextToDesktop(text)));
    } else if (s.FormatNames.count(format)) {
      QByteArray data(bytes.data(), qsizetype(bytes.size()));
      const String& name = s.FormatNames[format];
      if (SameText(name, RtfName)) {
        mime->setData("text/rtf", data);
        mime->setData("application/rtf", data);
      } else {
        mime->setData(QString::fromStdString(MimePrefix + AnsiToUtf8(name)), data);
      }
    }
  }
  // Qt tells of this change while it makes it.
  s.Giving = true;
  // Qt's clipboard takes ownership of mime, so it is not deleted here.
  clip->setMimeData(mime);
  s.Giving = false;
  // The store and the desktop now agree; leaving the flag set would make the next sync replace our
  // blocks with a converted copy of themselves.
  s.DesktopChanged = false;
}

// Takes what another program put on the desktop's clipboard since we last read
// or wrote it.
void SyncFromDesktop(ClipStore& s) {
  // While the clipboard is open its contents must hold still: a sync would free blocks whose
  // handles the opener may be using.
  if (s.IsOpen) return;
  QClipboard* clip = DesktopClipboard(s);
  if (!clip || !s.DesktopChanged) return;
  // Cleared before reading, so that a change announced during the read is picked up by the next
  // sync.
  s.DesktopChanged = false;
  const QMimeData* mime = clip->mimeData();
  ClearData(s);
  // ClearData marks a change, but these contents came from the desktop and need not be sent back.
  // The sequence number does keep its step.
  s.Changed = false;
  s.Owner = nullptr;
  if (!mime) return;
  if (mime->hasImage()) {
    std::string dib = DibFromImage(qvariant_cast<QImage>(mime->imageData()));
    if (!dib.empty()) s.Data[CF_DIB] = NewBlock(dib);
  }
  // The terminating null is part of the block, so "hi" takes 3 bytes.
  if (mime->hasText()) s.Data[CF_TEXT] = NewBlock(TextFromDesktop(mime->text()) + '\0');
  // Both names carry the same kind of data, so the first one present is enough.
  for (const char* rtf : {"text/rtf", "application/rtf"}) {
    if (!mime->hasFormat(rtf)) continue;
    QByteArray data = mime->data(rtf);
    s.Data[RegisterFormat(s, RtfName)] = NewBlock(std::string(data.constData(), size_t(data.size())));
    break;
  }
  for (const QString& type : mime->formats()) {
    std::string t = type.toStdString();
    // The sizeof counts the terminating null of the prefix, hence the minus one.
    if (t.compare(0, sizeof MimePrefix - 1, MimePrefix) != 0) continue;
    QByteArray data = mime->data(type);
    UINT id = RegisterFormat(s, Utf8ToAnsi(t.substr(sizeof MimePrefix - 1)));
    s.Data[id] = NewBlock(std::string(data.constData(), size_t(data.size())));
  }
  TakeMetafiles(s, mime);
}

}  // namespace

UINT RegisterClipboardFormat(const char* Name) {
  if (!Name || !*Name) return 0;
  ClipStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  return RegisterFormat(s, Name);
}

// Cuts a long name to fit and always terminates it: with MaxCount 4, "Rich Text Format" gives
// "Ric" and 3. Returns 0 for a format that has no registered name.
int GetClipboardFormatName(UINT Format, char* Name, int MaxCount) {
  ClipStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  auto it = s.FormatNames.find(Format);
  if (it == s.FormatNames.end() || !Name || MaxCount <= 0) return 0;
  size_t n = std::min(it->second.size(), size_t(MaxCount - 1));
  std::memcpy(Name, it->second.data(), n);
  Name[n] = 0;
  return int(n);
}

BOOL OpenClipboard(HWND NewOwner) {
  ClipStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  // Opening again on the same thread succeeds but does not nest: the first opener window stays,
  // and a single CloseClipboard ends it. Another thread is refused.
  if (s.IsOpen) return s.OpenedBy == std::this_thread::get_id();
  // Must come before IsOpen is set, since SyncFromDesktop does nothing on an open clipboard.
  SyncFromDesktop(s);
  s.IsOpen = true;
  s.OpenedBy = std::this_thread::get_id();
  s.Opener = NewOwner;
  s.Changed = false;
  return true;
}

namespace {

// Tells the first viewer, outside the store's lock: it reads the clipboard.
void NotifyViewer(HWND viewer) {
  if (viewer && IsWindow(viewer)) SendMessage(viewer, WM_DRAWCLIPBOARD, 0, 0);
}

}  // namespace

// Only the thread that opened the clipboard can close it. The desktop is updated once per bracket,
// however many formats were set, and not at all if nothing changed.
BOOL CloseClipboard() {
  ClipStore& s = Store();
  HWND viewer = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(s.Lock);
    if (!s.IsOpen || s.OpenedBy != std::this_thread::get_id()) return false;
    s.IsOpen = false;
    s.OpenedBy = std::thread::id();
    if (s.Changed) {
      MirrorToDesktop(s);
      // Copied under the lock and used after it is released.
      viewer = s.Viewer;
    }
    s.Changed = false;
  }
  NotifyViewer(viewer);
  return true;
}

// The new viewer is told at once, so it can show the present contents. It gets the old head back
// and is expected to pass messages on to it.
HWND SetClipboardViewer(HWND NewViewer) {
  ClipStore& s = Store();
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> g(s.Lock);
    old = s.Viewer;
    s.Viewer = NewViewer;
  }
  NotifyViewer(NewViewer);
  return old;
}

BOOL ChangeClipboardChain(HWND Remove, HWND Next) {
  ClipStore& s = Store();
  HWND first;
  {
    std::lock_guard<std::recursive_mutex> g(s.Lock);
    first = s.Viewer;
    // Only the head of the chain is known here. Any other window is removed by sending the request
    // down the chain, where the window before it must relink itself.
    if (first == Remove) {
      s.Viewer = Next;
      return TRUE;
    }
  }
  if (first && IsWindow(first))
    SendMessage(first, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(Remove), reinterpret_cast<LPARAM>(Next));
  return TRUE;
}

HWND GetClipboardViewer() {
  ClipStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  return s.Viewer;
}

namespace {

bool OpenHere(ClipStore& s) { return s.IsOpen && s.OpenedBy == std::this_thread::get_id(); }

}  // namespace

// Also makes the window given to OpenClipboard the owner; setting data alone does not change the
// owner.
BOOL EmptyClipboard() {
  ClipStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  if (!OpenHere(s)) return false;
  ClearData(s);
  s.Owner = s.Opener;
  return true;
}

// On success the clipboard owns the handle and the caller must not free it. On null the caller
// keeps it.
HANDLE SetClipboardData(UINT Format, HANDLE Mem) {
  ClipStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  if (!OpenHere(s) || Format == 0) return nullptr;
  if (Format == CF_BITMAP) {
    // The clipboard takes the bitmap and deletes it when it goes.
    if (!winpriv::bitmapImage(static_cast<HBITMAP>(Mem))) return nullptr;
    PutBitmap(s, static_cast<HBITMAP>(Mem));
    return Mem;
  }
  // Null is not a live block either, so a promise to supply the data later is not accepted.
  if (!Block(Mem)) return nullptr;
  Put(s, Format, Mem);
  return Mem;
}

// The returned handle still belongs to the clipboard; the caller must not free it, and it dies
// when the contents are replaced.
HANDLE GetClipboardData(UINT Format) {
  ClipStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  if (!OpenHere(s)) return nullptr;
  // One picture format is made from the other on demand, and kept.
  if (Format == CF_BITMAP) {
    auto b = s.Bitmaps.find(CF_BITMAP);
    if (b != s.Bitmaps.end()) return b->second;
    if (!s.Data.count(CF_DIB)) return nullptr;
    HBITMAP bmp = BitmapFromImage(Picture(s));
    // Stored directly rather than through PutBitmap, which would drop the DIB it came from and
    // count as a change.
    if (bmp) s.Bitmaps[CF_BITMAP] = bmp;
    return bmp;
  }
  if (Format == CF_DIB && !s.Data.count(CF_DIB) && HasPicture(s)) {
    std::string dib = DibFromImage(Picture(s));
    if (!dib.empty()) s.Data[CF_DIB] = NewBlock(dib);
  }
  auto it = s.Data.find(Format);
  return it == s.Data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT Format) {
  ClipStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  SyncFromDesktop(s);
  return Offered(s).count(Format) > 0;
}

int CountClipboardFormats() {
  ClipStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  SyncFromDesktop(s);
  return int(Offered(s).size());
}

// Start with 0 and pass back each result; 0 marks the end. Formats come in ascending order, not in
// the order they were set.
UINT EnumClipboardFormats(UINT Format) {
  ClipStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  SyncFromDesktop(s);
  std::set<UINT> offered = Offered(s);
  auto it = offered.upper_bound(Format);
  return it == offered.end() ? 0 : *it;
}

HWND GetClipboardOwner() {
  ClipStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  SyncFromDesktop(s);
  return s.Owner;
}

// Syncs first, so a change made by another program also moves the number.
DWORD GetClipboardSequenceNumber() {
  ClipStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.Lock);
  SyncFromDesktop(s);
  return s.Sequence;
}

// --- TClipboard -----------------------------------------------------------------------

namespace {

HWND& AppWindow() {
  // Stands for the application's window until the application sets its own.
  static HWND w = reinterpret_cast<HWND>(std::uintptr_t(0xC11B));
  return w;
}

TClipboard*& TheClipboard() {
  static TClipboard* c = nullptr;
  return c;
}

}  // namespace

IMPLEMENT_CLASS(TClipboard, P) {}

HWND TClipboard::Window() { return AppWindow(); }

void TClipboard::SetWindow(HWND Value) { AppWindow() = Value; }

// Only the outermost call opens the real clipboard. It also resets FEmptied, so that the first
// item set in this bracket clears the old contents.
void TClipboard::Open() {
  if (FOpenRefCount == 0) {
    if (!OpenClipboard(Window())) throw EClipboardException("Cannot open clipboard");
    FEmptied = false;
  }
  ++FOpenRefCount;
}

void TClipboard::Close() {
  if (FOpenRefCount == 0) return;
  if (--FOpenRefCount == 0) CloseClipboard();
}

void TClipboard::Clear() {
  Open();
  EmptyClipboard();
  Close();
}

// Called by SetAsHandle after its Open. Several items set inside one outer Open and Close are kept
// together, while an item set on its own replaces everything.
void TClipboard::Adding() {
  if (FOpenRefCount != 0 && !FEmptied) {
    // The Open and Close inside Clear only move the count from, say, 1 to 2 and back, so the
    // bracket stays open.
    Clear();
    FEmptied = true;
  }
}

// Copies Buffer, which remains the caller's. A negative Size is treated as zero.
void TClipboard::SetBuffer(Word Format, const void* Buffer, Integer Size) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size_t(std::max(Size, 0)));
  if (!mem) throw EOutOfMemory("Out of memory");
  if (Size > 0) std::memcpy(GlobalLock(mem), Buffer, size_t(Size));
  GlobalUnlock(mem);
  SetAsHandle(Format, mem);
}

// Passes Value to the clipboard. A block that is refused is freed here, and Close also runs on the
// way out of an exception to keep the count balanced.
void TClipboard::SetAsHandle(Word Format, HANDLE Value) {
  Open();
  try {
    Adding();
    if (!SetClipboardData(Format, Value)) {
      GlobalFree(Value);
      throw EClipboardException("Cannot put data on the clipboard");
    }
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

HANDLE TClipboard::GetAsHandle(Word Format) {
  Open();
  HANDLE h = GetClipboardData(Format);
  Close();
  return h;
}

// Copies the bytes while the clipboard is still open, so the result does not depend on the block's
// life. A missing format gives an empty string.
std::string TClipboard::GetBuffer(Word Format) {
  Open();
  std::string bytes;
  if (HANDLE h = GetClipboardData(Format)) bytes = BlockBytes(h);
  Close();
  return bytes;
}

String TClipboard::AsText() {
  std::string bytes = GetBuffer(CF_TEXT);
  return bytes.substr(0, bytes.find('\0'));
}

void TClipboard::SetAsText(const String& Value) {
  // The extra byte carries the terminating null: "abc" makes a 4-byte block.
  SetBuffer(CF_TEXT, Value.c_str(), Integer(Value.size() + 1));
}

// BufSize includes the terminating null: "hello" into 4 bytes gives "hel" and returns 3.
Integer TClipboard::GetTextBuf(char* Buffer, Integer BufSize) {
  if (!Buffer || BufSize <= 0) return 0;
  String text = AsText();
  size_t n = std::min(text.size(), size_t(BufSize - 1));
  std::memcpy(Buffer, text.data(), n);
  Buffer[n] = 0;
  return Integer(n);
}

void TClipboard::SetTextBuf(const char* Buffer) { SetAsText(Buffer ? Buffer : ""); }

bool TClipboard::HasFormat(Word Format) { return IsClipboardFormatAvailable(Format); }

Integer TClipboard::FormatCount() { return CountClipboardFormats(); }

// Walks the enumeration from the start, so index 2 takes three steps. Running out of formats on
// the way raises the error.
Word TClipboard::Formats(Integer Index) {
  UINT f = 0;
  for (Integer i = 0; i <= Index; ++i)
    if ((f = EnumClipboardFormats(f)) == 0) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return Word(f);
}

// Created on first use, and again after SetClipboard was given null.
TClipboard* Clipboard() {
  TClipboard*& c = TheClipboard();
  if (!c) c = new TClipboard;
  return c;
}

// The previous object is handed back, not deleted; it is now the caller's to deal with.
TClipboard* SetClipboard(TClipboard* NewClipboard) {
  TClipboard*& c = TheClipboard();
  TClipboard* old = c;
  c = NewClipboard;
  return old;
}
