// dcsystem: the file systems over disk and over the resources of PE files.
#include "toolkit/dcconsts.h"
#include "toolkit/dcsystem.h"

#include <algorithm>
#include <cerrno>
#include <optional>

// ---------------------------------------------------------------------------
// TFileSystem

IMPLEMENT_CLASS(TFileSystem, p) {}

// Failure is reported by raising through ErrorFmt, so code after a CheckedRename may rely on the
// file having its new name.
void TFileSystem::CheckedRename(const String& OldName, const String& NewName) {
  if (!RenameFile(OldName, NewName)) ErrorFmt(DCMessage(SDCCantRenameFile), {OldName, NewName});
}

// A file that does not exist counts as already deleted and raises nothing; the error is only for a
// file that is there and cannot be removed.
void TFileSystem::CheckedDelete(const String& FileName) {
  if (FileExists(FileName) && !DeleteFile(FileName)) ErrorFmt(DCMessage(SDCCantDeleteFile), {FileName});
}

void TFileSystem::GetBackupFileName(const String& FileName, String& BackupName) {
  BackupName = ::GetBackupFileName(FileName);
}

// ---------------------------------------------------------------------------
// TWin32FileSystem

IMPLEMENT_CLASS(TWin32FileSystem, p) {}

void TWin32FileSystem::GetCurrentDir(String& Dir) { Dir = ::GetCurrentDir(); }
void TWin32FileSystem::SetCurrentDir(const String& Dir) { ::SetCurrentDir(Dir); }

TStream* TWin32FileSystem::OpenFileStream(const String& FileName, Word Mode) {
  return new TFileStream(FileName, Mode);
}

// The :: matters in these wrappers: inside the class the bare name finds the method itself, and
// the call would recurse without end.
Integer TWin32FileSystem::FileAge(const String& FileName) { return ::FileAge(FileName); }
bool TWin32FileSystem::RenameFile(const String& OldName, const String& NewName) {
  return ::RenameFile(OldName, NewName);
}
bool TWin32FileSystem::DeleteFile(const String& FileName) { return ::DeleteFile(FileName); }
bool TWin32FileSystem::FileExists(const String& FileName) { return ::FileExists(FileName); }

bool TWin32FileSystem::IsReadOnly(const String& FileName) {
  TSearchRec rec;
  // Attr is looked at only after FindFirst has returned 0, so a file that is not found counts as
  // not read-only.
  bool readOnly = FindFirst(FileName, faAnyFile, rec) == 0 && (rec.Attr & faReadOnly) != 0;
  FindClose(rec);
  return readOnly;
}

// The temporary file goes into the folder of FileName, or into the current folder if the name has
// no path. Its prefix is the first three characters of the name, or fewer if the name is shorter.
// A missing folder leaves TempName empty, which ends in the same error as a failed creation.
void TWin32FileSystem::GetTempFileName(const String& FileName, String& TempName) {
  String dir = ExtractFilePath(FileName);
  if (dir.empty()) dir = IncludeTrailingPathDelimiter(::GetCurrentDir());
  TempName = DirectoryExists(dir) ? CreateTempFile(dir, ExtractFileName(FileName).substr(0, 3)) : String();
  if (TempName.empty()) Error(DCMessage(SDCCantCreateTempName));
}

TFileSystem* DefaultFileSystem() {
  // Created on the first call and shared by all callers, who must not delete it.
  static TFileSystem* fs = new TWin32FileSystem(nullptr);
  return fs;
}

// ---------------------------------------------------------------------------
// Resource names

TResourceId ParseResourceFileName(const String& FileName) {
  // The position gives the type number, which is the index plus one: RT_RCDATA at index 9 is type
  // 10. The empty strings hold the places of unused numbers, and removing one would shift the
  // types after it.
  static const char* const StandardTypes[] = {
      "RT_CURSOR",   "RT_BITMAP",    "RT_ICON",         "RT_MENU",         "RT_DIALOG",    "RT_STRING",
      "RT_FONTDIR",  "RT_FONT",      "RT_ACCELERATOR",  "RT_RCDATA",       "RT_MESSAGETABLE",
      "RT_GROUP_CURSOR", "",         "RT_GROUP_ICON",   "",                "RT_VERSION",   "RT_DLGINCLUDE",
      "",            "RT_PLUGPLAY",  "RT_VXD",          "RT_ANICURSOR",    "RT_ANIICON"};
  TResourceId id;
  String name = FileName;
  String ext = ExtractFileExt(name);
  // A backslash in the extension means that the dot belongs to the type part, and cutting there
  // would lose the resource name.
  if (!ext.empty() && ext.find('\\') == String::npos) name.resize(name.size() - ext.size());
  size_t p = name.find('\\');
  // Without a backslash the id keeps an empty Name, for which FindDataEntry finds nothing.
  if (p == String::npos) return id;
  id.Name = name.substr(p + 1);
  String type = name.substr(0, p);
  // The type is written without its RT_ prefix and in either case. "RCDATA\LOGO.BMP" loses ".BMP",
  // gets the Name "LOGO" and matches RT_RCDATA, so TypeId is 10. A type outside the table is kept
  // as text in TypeName.
  for (size_t k = 0; k < std::size(StandardTypes); k++)
    if (*StandardTypes[k] && SameText("RT_" + type, StandardTypes[k])) {
      id.TypeId = static_cast<Integer>(k + 1);
      return id;
    }
  id.TypeName = type;
  return id;
}

// ---------------------------------------------------------------------------
// PE images

namespace {

// Reads a little-endian value. The cast to Byte keeps a char of 0x80 or more from spreading its
// sign into the higher bits. There is no range check here, so callers test the range with Has
// first.
uint32_t Get32(const String& B, size_t At) {
  return uint32_t(Byte(B[At])) | uint32_t(Byte(B[At + 1])) << 8 | uint32_t(Byte(B[At + 2])) << 16 |
         uint32_t(Byte(B[At + 3])) << 24;
}
uint16_t Get16(const String& B, size_t At) { return uint16_t(Byte(B[At]) | Byte(B[At + 1]) << 8); }
void Put32(String& B, size_t At, uint32_t V) {
  for (int i = 0; i < 4; i++) B[At + i] = char(Byte(V >> (8 * i)));
}

// As this is declared noreturn, the checks below go on without an else branch; Error must
// therefore raise.
[[noreturn]] void ResError(Integer Ident) { Error(DCMessage(Ident)); }

struct TSection {
  // File offset of the section's 40-byte header, kept so that UpdateResource can patch the sizes
  // in place.
  size_t HeaderAt;
  uint32_t VirtualSize, VirtualAddress, RawSize, RawPointer;
};

// The headers of a PE image held in memory; every offset is checked against its size.
struct TPEImage {
  String Bytes;
  size_t OptionalAt = 0;
  bool Plus = false;  // a 64-bit image
  std::vector<TSection> Sections;
  // The first section named .rsrc. Parse raises if there is none, so the methods below may
  // dereference it, but only after Parse has succeeded.
  std::optional<TSection> Rsrc;
  uint32_t RsrcDirRVA = 0;

  // Written as a subtraction because At + Count could overflow and pass; the first test keeps the
  // subtraction from going below zero.
  bool Has(size_t At, size_t Count) const { return At <= Bytes.size() && Count <= Bytes.size() - At; }
  // The data directories start 96 bytes into the optional header, or 112 in a 64-bit image. Each
  // takes 8 bytes and the resource one has index 2, which gives 112 or 128.
  size_t ResourceDirAt() const { return OptionalAt + (Plus ? 112 : 96) + 2 * 8; }

  void Parse() {
    if (!Has(0, 64) || Bytes[0] != 'M' || Bytes[1] != 'Z') ResError(SDCInvalidFileFormat);
    size_t pe = Get32(Bytes, 60);
    // The 24 bytes are the signature and the 20-byte file header. The explicit length 4 is needed
    // because a plain C string would end at the first zero.
    if (!Has(pe, 24) || Bytes.compare(pe, 4, String("PE\0\0", 4)) != 0) ResError(SDCInvalidFileFormat);
    uint16_t count = Get16(Bytes, pe + 6);
    uint16_t optSize = Get16(Bytes, pe + 20);
    OptionalAt = pe + 24;
    if (!Has(OptionalAt, 2)) ResError(SDCInvalidFileFormat);
    uint16_t magic = Get16(Bytes, OptionalAt);
    if (magic != 0x10B && magic != 0x20B) ResError(SDCInvalidFileFormat);
    Plus = magic == 0x20B;
    // The header must reach at least through the third data directory, the one for resources: 120
    // bytes, or 136 in a 64-bit image.
    if (optSize < (Plus ? 112 : 96) + 3 * 8 || !Has(OptionalAt, optSize)) ResError(SDCInvalidFileFormat);
    RsrcDirRVA = Get32(Bytes, ResourceDirAt());
    size_t table = OptionalAt + optSize;
    if (!Has(table, size_t(count) * 40)) ResError(SDCInvalidFileFormat);
    for (uint16_t i = 0; i < count; i++) {
      size_t h = table + size_t(i) * 40;
      TSection s{h, Get32(Bytes, h + 8), Get32(Bytes, h + 12), Get32(Bytes, h + 16), Get32(Bytes, h + 20)};
      Sections.push_back(s);
      String name = Bytes.substr(h, 8);
      // Shorter names are padded with zeros. A name of all eight characters has no zero, and find
      // then returns npos, which keeps it whole.
      name = name.substr(0, name.find('\0'));
      if (!Rsrc && SameText(name, ".rsrc")) Rsrc = s;
    }
    if (!Rsrc) ResError(SDCNoResources);
    if (!Has(Rsrc->RawPointer, Rsrc->RawSize)) ResError(SDCInvalidFileFormat);
  }

  // File offset of a resource-directory offset (relative to the directory's start).
  size_t DirOffset(uint32_t Offset) const {
    // If the header gives no directory address, the directory is taken to start with the section.
    // With RawPointer 0x400 and both addresses 0x3000, offset 0x10 lies at 0x410 in the file.
    uint32_t base = RsrcDirRVA ? RsrcDirRVA : Rsrc->VirtualAddress;
    return size_t(Rsrc->RawPointer) + (base - Rsrc->VirtualAddress) + Offset;
  }

  String EntryName(uint32_t NameField) const {
    // The high bit only marks the field as a name; the rest is the offset of a 16-bit length
    // followed by that many 16-bit characters.
    size_t at = DirOffset(NameField & 0x7FFFFFFF);
    if (!Has(at, 2)) ResError(SDCInvalidFileFormat);
    uint16_t len = Get16(Bytes, at);
    if (!Has(at + 2, size_t(len) * 2)) ResError(SDCInvalidFileFormat);
    String s;
    for (uint16_t i = 0; i < len; i++) {
      uint16_t c = Get16(Bytes, at + 2 + size_t(i) * 2);
      s += c < 256 ? char(c) : '?';
    }
    return s;
  }

  // Finds the entry of a directory matching an id or a name.
  std::optional<uint32_t> FindEntry(uint32_t DirOff, Integer Id, const String& Name) const {
    size_t at = DirOffset(DirOff);
    if (!Has(at, 16)) ResError(SDCInvalidFileFormat);
    // Named and numbered entries are counted separately but lie in one row after the 16-byte
    // header, 8 bytes each.
    size_t n = size_t(Get16(Bytes, at + 12)) + Get16(Bytes, at + 14);
    if (!Has(at + 16, n * 8)) ResError(SDCInvalidFileFormat);
    for (size_t i = 0; i < n; i++) {
      uint32_t nameField = Get32(Bytes, at + 16 + i * 8);
      uint32_t offset = Get32(Bytes, at + 16 + i * 8 + 4);
      // An Id of 0 means a search by name; any other Id is compared with numbered entries only.
      bool match = (nameField & 0x80000000) ? Id == 0 && SameText(EntryName(nameField), Name)
                                            : Id != 0 && nameField == uint32_t(Id);
      // The high bit is left in the result, since the caller needs it to tell a subdirectory from
      // a data entry.
      if (match) return offset;
    }
    return std::nullopt;
  }

  // The file offset of the resource's data entry (its first language), if any.
  std::optional<size_t> FindDataEntry(const TResourceId& R) const {
    // Walks the three levels of the directory: type, name, language. An incomplete path gives
    // nullopt, while offsets outside the file raise.
    if (R.Name.empty() || (R.TypeId == 0 && R.TypeName.empty())) return std::nullopt;
    auto type = FindEntry(0, R.TypeId, R.TypeName);
    if (!type || !(*type & 0x80000000)) return std::nullopt;
    Integer nameId = 0;
    // "#101" asks for the resource numbered 101. "#abc" converts to 0 and is therefore looked up
    // as a name.
    if (R.Name[0] == '#' && R.Name.size() > 1) nameId = StrToIntDef(R.Name.substr(1), 0);
    auto name = FindEntry(*type & 0x7FFFFFFF, nameId, R.Name);
    if (!name || !(*name & 0x80000000)) return std::nullopt;
    size_t langDir = DirOffset(*name & 0x7FFFFFFF);
    // 24 bytes are the directory header and one entry, the least that is needed to read the first
    // language.
    if (!Has(langDir, 24) || size_t(Get16(Bytes, langDir + 12)) + Get16(Bytes, langDir + 14) == 0)
      return std::nullopt;
    uint32_t first = Get32(Bytes, langDir + 16 + 4);
    if (first & 0x80000000) return std::nullopt;
    size_t entry = DirOffset(first);
    if (!Has(entry, 16)) ResError(SDCInvalidFileFormat);
    return entry;
  }

  // Meant for addresses inside the .rsrc section; the result is not checked here, so
  // ReadPEResource tests it with Has.
  size_t RVAToOffset(uint32_t RVA) const { return size_t(Rsrc->RawPointer) + (RVA - Rsrc->VirtualAddress); }
};

// Only a missing file gives false; a file that cannot be opened or read raises from the stream.
bool LoadFile(const String& FileName, String& Bytes) {
  if (!FileExists(FileName)) return false;
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  Bytes.resize(static_cast<size_t>(f.Size()));
  if (!Bytes.empty()) f.ReadBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
  return true;
}

}  // namespace

// Data is assigned only on success. A missing file, a damaged image and an absent resource all
// give false.
bool ReadPEResource(const String& FileName, const TResourceId& Resource, String& Data) {
  TPEImage image;
  try {
    if (!LoadFile(FileName, image.Bytes)) return false;
    image.Parse();
    auto entry = image.FindDataEntry(Resource);
    if (!entry) return false;
    size_t at = image.RVAToOffset(Get32(image.Bytes, *entry));
    uint32_t size = Get32(image.Bytes, *entry + 4);
    if (!image.Has(at, size)) return false;
    Data = image.Bytes.substr(at, size);
    return true;
  } catch (Exception&) {
    // Not a file with resources: it holds none of them.
    return false;
  }
}

// Replaces an existing resource without moving anything: the new data goes into a block at the
// end, and the data entry is pointed to it. The old bytes stay in the file, so each update makes
// it larger.
void TResourceWriter::UpdateResource(const String& FileName, const TResourceId& Resource, const void* Data,
                                     Integer Size) {
  TPEImage image;
  try {
    // The throw leads a missing file into the same handler as one that cannot be opened.
    if (!LoadFile(FileName, image.Bytes)) throw EFOpenError(FileName);
  } catch (EFOpenError&) {
    ErrorFmt(DCMessage(SDCCantOpenForWriting) + DCMessage(SDCErrorCode), {Integer(errno)});
  }
  image.Parse();
  // The new data goes after the section: it must be the last thing in the
  // file, in the file and in memory.
  const TSection& rsrc = *image.Rsrc;
  for (const TSection& s : image.Sections)
    if (s.HeaderAt != rsrc.HeaderAt && (s.RawPointer > rsrc.RawPointer || s.VirtualAddress > rsrc.VirtualAddress))
      ResError(SDCErrorUpdatingResource);
  if (size_t(rsrc.RawPointer) + rsrc.RawSize != image.Bytes.size()) ResError(SDCErrorUpdatingResource);
  auto entry = image.FindDataEntry(Resource);
  if (!entry) ResError(SDCResourceNotFound);

  const size_t oldEnd = image.Bytes.size();
  // Whole blocks of 4096, with at least one zero byte after the data: sizes 0 and 100 give 4096,
  // size 4096 gives 8192.
  const uint32_t grow = (uint32_t(Size) / 4096 + 1) * 4096;
  String& b = image.Bytes;
  b.append(grow, '\0');
  if (Size > 0) std::memcpy(b.data() + oldEnd, Data, size_t(Size));
  // With the section at 0x3000 in memory and 0x400 in the file, an old end of 0x600 gives address
  // 0x3200. The fields of rsrc keep their values from Parse, so the sums below start from the old
  // sizes.
  Put32(b, *entry, rsrc.VirtualAddress + uint32_t(oldEnd - rsrc.RawPointer));
  Put32(b, *entry + 4, uint32_t(Size));
  const size_t opt = image.OptionalAt;
  Put32(b, opt + 8, Get32(b, opt + 8) + grow);  // size of initialised data
  // The section in memory covers its raw data and the appended block.
  uint32_t virtualSize = std::max(rsrc.VirtualSize, rsrc.RawSize) + grow;
  Put32(b, rsrc.HeaderAt + 8, virtualSize);
  Put32(b, rsrc.HeaderAt + 16, rsrc.RawSize + grow);
  // At least 1, as the next line divides by it.
  uint32_t alignment = std::max<uint32_t>(Get32(b, opt + 32), 1);
  // Rounds the section's end up to the alignment: 0x3000 + 0x1200 with alignment 0x1000 gives
  // 0x5000.
  uint32_t imageEnd = (rsrc.VirtualAddress + virtualSize + alignment - 1) / alignment * alignment;
  Put32(b, opt + 56, std::max(Get32(b, opt + 56) + grow, imageEnd));  // size of image
  size_t dir = image.ResourceDirAt();
  Put32(b, dir + 4, Get32(b, dir + 4) + grow);

  // Written beside the file, then put in its place with the file's permissions: a failure leaves the
  // file as it was.
  SaveFileSafely(FileName, [&](TStream* out) { out->WriteBuffer(b.data(), static_cast<Integer>(b.size())); });
}

// ---------------------------------------------------------------------------
// TResFileSystem

IMPLEMENT_CLASS(TResFileSystem, p) { p.Prop("FileName", &TResFileSystem::FileName, &TResFileSystem::SetFileName); }
IMPLEMENT_CLASS(TResWriteStream, p) {}

// Reads the whole resource to answer; one that is present but empty still exists.
bool TResFileSystem::FileExists(const String& FileName) {
  String data;
  return ReadPEResource(FFileName, ParseResourceFileName(FileName), data);
}

TStream* TResFileSystem::OpenFileStream(const String& FileName, Word Mode) {
  auto* stream = new TResWriteStream();
  stream->ModuleFileName = FFileName;
  stream->Resource = ParseResourceFileName(FileName);
  // Mode only decides whether the present content is loaded. A resource that is not found gives an
  // empty stream, not an error.
  if (Mode != fmCreate) {
    String data;
    if (ReadPEResource(FFileName, stream->Resource, data)) {
      stream->OriginalSize = static_cast<Int64>(data.size());
      if (!data.empty()) {
        stream->SetSize(stream->OriginalSize);
        // Copied straight into the memory because Write would set Modified, and a stream that was
        // only read would then rewrite the module.
        std::memcpy(stream->Memory(), data.data(), data.size());
      }
    }
  }
  return stream;
}

Integer TResWriteStream::Write(const void* Buffer, Integer Count) {
  Modified = true;
  return TMemoryStream::Write(Buffer, Count);
}

// The content reaches the module only here, when the stream is destroyed. The size is compared
// too, since SetSize can change the content without a Write. UpdateResource raises if the module
// lacks the resource.
void TResWriteStream::BeforeDestruction() {
  if (!Modified && Size() == OriginalSize) return;
  // Written once: a delete after a failed Free does not try again.
  Modified = false;
  OriginalSize = Size();
  TResourceWriter::UpdateResource(ModuleFileName, Resource, Memory(), static_cast<Integer>(Size()));
}
