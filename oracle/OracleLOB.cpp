// TLOBLocator: a stream over one server large object.
#include "oracle/Oracle.h"

#include <algorithm>

// Reads, writes and resizes a server large object through an OCI locator that is either allocated
// here or held in a slot the caller supplies. FLocatorRef points at whichever applies, so the
// transfer code serves both. Init registers the object with its session; SessionHandlesFreed and
// SessionDestroyed detach it when the session goes first. FPosition is a zero-based offset kept
// here and handed to each read and write. With buffering on, writes stay pending until Flush.
IMPLEMENT_CLASS(TLOBLocator, p) {}

TLOBLocator::TLOBLocator(TOracleSession* Session, Integer LOBType) {
  Init(Session, LOBType);
  FDescriptorKind = LOBType == otBFile ? OCI_DTYPE_FILE : OCI_DTYPE_LOB;
  FLocatorRef = &FLocator;
  try {
    Check(OCI.OCIDescriptorAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FLocator), FDescriptorKind, 0,
                                 nullptr));
    Check(OCI.OCIHandleAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FErr), OCI_HTYPE_ERROR, 0, nullptr));
  } catch (...) {
    // The destructor does not run when a constructor throws, so the handles and the entry Init
    // made in the session's list are undone here.
    FreeHandles();
    FSession->Dependants(sdLOBs)->Remove(this);
    throw;
  }
}

TLOBLocator::TLOBLocator(TOracleSession* Session, Integer LOBType, OCILobLocator** Slot, TOracleObject* Owner,
                         const String& AttributeName, sb2* Indicator) {
  Init(Session, LOBType);
  FDescriptorKind = LOBType == otBFile ? OCI_DTYPE_FILE : OCI_DTYPE_LOB;
  // FLocator is not filled in this mode, so FreeHandles releases the error handle and leaves the
  // slot's locator alone.
  FLocatorRef = Slot;
  FOwner = Owner;
  FAttributeName = AttributeName;
  FIndicator = Indicator;
  try {
    Check(OCI.OCIHandleAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FErr), OCI_HTYPE_ERROR, 0, nullptr));
  } catch (...) {
    FSession->Dependants(sdLOBs)->Remove(this);
    throw;
  }
}

void TLOBLocator::Init(TOracleSession* Session, Integer LOBType) {
  // A session that is not connected has no client to check the call set of.
  if (Session == nullptr || !Session->Connected()) throw Exception("Not logged on");
  Oracle::CheckOCI8(Session, "A TLOBLocator instance");
  if (LOBType != otCLOB && LOBType != otBLOB && LOBType != otBFile)
    throw Exception("Type must be otCLOB, otBLOB or otBFile");
  FSession = Session;
  FLOBType = LOBType;
  FInstanceNumber = Oracle::NextInstanceNumber();
  FName = "LOBLocator" + IntToStr(FInstanceNumber);
  // Registered last, so a check that throws above leaves no entry behind.
  FSession->Dependants(sdLOBs)->Add(this);
}

TLOBLocator::~TLOBLocator() {
  // Nothing may leave a destructor: a failing flush or close is dropped.
  try {
    // Flushing and closing use the locator and error handle, so both precede FreeHandles. After
    // SessionDestroyed the pending flag is clear and FileIsOpen answers false, so neither step
    // touches the null session.
    Flush();
  } catch (const Exception&) {
  }
  try {
    if (FLOBType == otBFile) CloseFile();
  } catch (const Exception&) {
  }
  FreeHandles();
  if (FSession) FSession->Dependants(sdLOBs)->Remove(this);
}

void TLOBLocator::FreeHandles() {
  if (FLocator && OCI.OCIDescriptorFree) OCI.OCIDescriptorFree(FLocator, FDescriptorKind);
  FLocator = nullptr;
  if (FErr && OCI.OCIHandleFree) OCI.OCIHandleFree(FErr, OCI_HTYPE_ERROR);
  FErr = nullptr;
}

void TLOBLocator::SessionHandlesFreed() {
  // The handles die with the session's environment: free ours while it lives.
  FreeHandles();
  FNeedsFlush = false;
  // A caller's slot is given up for good and EnsureLocator then raises; the object's own reference
  // stays, so EnsureLocator can allocate a new descriptor after a reconnect.
  if (FLocatorRef != &FLocator) FLocatorRef = nullptr;
}

void TLOBLocator::SessionDestroyed() {
  SessionHandlesFreed();
  FSession = nullptr;
}

void TLOBLocator::Check(sword Status) {
  // An invalid handle leaves no error record to read, hence the fixed message; OCI_ERROR takes its
  // details from FErr.
  if (Status == OCI_INVALID_HANDLE) throw Exception("TLOBLocator: Invalid handle");
  if (Status == OCI_ERROR) throw EOracleError(FSession, reinterpret_cast<NativeInt>(FErr));
}

void TLOBLocator::EnsureLocator() {
  if (FLocatorRef == nullptr || FSession == nullptr || !FSession->Connected())
    throw Exception("TLOBLocator: Invalid handle");
  if (FErr == nullptr)
    Check(OCI.OCIHandleAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FErr), OCI_HTYPE_ERROR, 0, nullptr));
  if (*FLocatorRef == nullptr && FLocatorRef == &FLocator)
    Check(OCI.OCIDescriptorAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FLocator), FDescriptorKind, 0,
                                 nullptr));
}

bool TLOBLocator::LocatorIsInit() {
  EnsureLocator();
  OCIBoolean Init = 0;
  Check(OCI.OCILobLocatorIsInit(FSession->EnvHandle(), FErr, Locator(), &Init));
  return Init != 0;
}

bool TLOBLocator::IsNull() {
  if (FIndicator && *FIndicator != 0) return true;
  return !LocatorIsInit();
}

// The session and locator are tested first because IsNull can raise through EnsureLocator.
bool TLOBLocator::BindIsNull() { return FSession == nullptr || Locator() == nullptr || IsNull(); }

Int64 TLOBLocator::Size() {
  if (IsNull()) return 0;
  ub4 Length = 0;
  Check(OCI.OCILobGetLength(FSession->SvcHandle(), FErr, Locator(), &Length));
  return Length;
}

Integer TLOBLocator::Read(void* Buffer, Integer Count) {
  if (Count < 1 || IsNull()) return 0;
  if (FLOBType == otBFile && !FileIsOpen()) OpenFile();
  ub4 Amount = ub4(Count);
  // OCI counts offsets from 1, so position 0 is passed as 1. Amount goes in as the request and
  // comes back as the amount read: asking for 100 bytes of a BLOB with 30 left returns 30 and
  // advances the position by 30.
  Check(OCI.OCILobRead(FSession->SvcHandle(), FErr, Locator(), &Amount, ub4(FPosition) + 1, Buffer, ub4(Count),
                       nullptr, nullptr, 0, SQLCS_IMPLICIT));
  FPosition += std::int32_t(Amount);
  return Integer(Amount);
}

Integer TLOBLocator::Write(const void* Buffer, Integer Count) {
  if (Count < 1) return 0;
  EnsureLocator();
  ub4 Amount = ub4(Count);
  Check(OCI.OCILobWrite(FSession->SvcHandle(), FErr, Locator(), &Amount, ub4(FPosition) + 1, const_cast<void*>(Buffer),
                        ub4(Count), OCI_ONE_PIECE, nullptr, nullptr, 0, SQLCS_IMPLICIT));
  FPosition += std::int32_t(Amount);
  if (FBuffering) FNeedsFlush = true;
  return Integer(Amount);
}

Int64 TLOBLocator::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning:
      FPosition = std::int32_t(Offset);
      break;
    case soCurrent:
      FPosition += std::int32_t(Offset);
      break;
    case soEnd:
      // A negative offset lands before the end: size 100 with -10 gives 90. A null LOB counts as
      // size 0.
      FPosition = std::int32_t(Size() + Offset);
      break;
  }
  return FPosition;
}

void TLOBLocator::SetSize(Int64 NewSize) {
  Int64 Current = Size();
  if (NewSize < Current) {
    Check(OCI.OCILobTrim(FSession->SvcHandle(), FErr, Locator(), ub4(std::max<Int64>(NewSize, 0))));
    // As with the class library's streams, a position past the new end moves back to it.
    if (FPosition > NewSize) FPosition = std::int32_t(std::max<Int64>(NewSize, 0));
  } else if (NewSize > Current) {
    // Growing writes a single fill character at the last new position: from 10 to 25, the seek
    // goes to 24 and the write leaves the position at 25.
    Seek(NewSize - 1, soBeginning);
    char Fill = FLOBType == otCLOB ? ' ' : '\0';
    Write(&Fill, 1);
  }
}

void TLOBLocator::Clear() {
  EnsureLocator();
  if (FOwner) {
    // An owner's attribute is replaced through the object calls, not as a descriptor. A slot
    // without an owner matches neither branch and keeps its locator.
    Check(OCI.OCIObjectFree(FSession->EnvHandle(), FErr, *FLocatorRef, 0));
    *FLocatorRef = nullptr;
    Check(OCI.OCIObjectNew(FSession->EnvHandle(), FErr, FSession->SvcHandle(), OCITypeCode(FLOBType), nullptr, nullptr,
                           OCI_DURATION_SESSION, 1, reinterpret_cast<dvoid**>(FLocatorRef)));
  } else if (FLocatorRef == &FLocator) {
    Check(OCI.OCIDescriptorFree(FLocator, FDescriptorKind));
    // Cleared before allocating, so that if the allocation raises, the destructor does not free
    // the old descriptor again.
    FLocator = nullptr;
    Check(OCI.OCIDescriptorAlloc(FSession->EnvHandle(), reinterpret_cast<dvoid**>(&FLocator), FDescriptorKind, 0,
                                 nullptr));
  }
  FPosition = 0;
  FNeedsFlush = false;
  ReportChange();
}

void TLOBLocator::ReportChange() {
  if (FIndicator) *FIndicator = LocatorIsInit() ? 0 : -1;
  if (FOwner) FOwner->AttributeChanged(FAttributeName);
}

void TLOBLocator::Flush() {
  // A failed flush raises before the flag is cleared, so the data still counts as pending.
  if (FBuffering && FNeedsFlush && Locator()) Check(OCI.OCILobFlushBuffer(FSession->SvcHandle(), FErr, Locator(), 0));
  FNeedsFlush = false;
}

void TLOBLocator::SetBuffering(bool Value) {
  if (Value == FBuffering) return;
  EnsureLocator();
  if (Value) {
    Check(OCI.OCILobEnableBuffering(FSession->SvcHandle(), FErr, Locator()));
  } else {
    // Flush acts only while FBuffering is true, so it must run before the mode changes; disabling
    // does not send pending data itself.
    Flush();
    Check(OCI.OCILobDisableBuffering(FSession->SvcHandle(), FErr, Locator()));
  }
  FBuffering = Value;
}

bool TLOBLocator::FileIsOpen() {
  // A null or detached locator counts as closed, so CloseFile does nothing for it.
  if (FLOBType != otBFile || FSession == nullptr || Locator() == nullptr || !LocatorIsInit()) return false;
  OCIBoolean Open = 0;
  Check(OCI.OCILobFileIsOpen(FSession->SvcHandle(), FErr, Locator(), &Open));
  return Open != 0;
}

void TLOBLocator::OpenFile() {
  if (!FileIsOpen()) Check(OCI.OCILobFileOpen(FSession->SvcHandle(), FErr, Locator(), OCI_FILE_READONLY));
}

void TLOBLocator::CloseFile() {
  if (FileIsOpen()) Check(OCI.OCILobFileClose(FSession->SvcHandle(), FErr, Locator()));
}
