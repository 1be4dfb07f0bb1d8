/*
 * Moves bytes between callers and memory blocks, file descriptors and embedded resources behind
 * one Read/Write/Seek contract. The base class builds exact transfers, copying and size queries on
 * those three calls, so a descendant supplies the primitives and inherits the rest. Memory streams
 * share one pointer, size and position: growth goes through SetCapacity, which asks the virtual
 * Realloc for storage and then publishes the result with SetPointer. A writer that fills storage
 * directly calls ReserveWrite, writes, then CommitWrite. File streams open their descriptor in the
 * constructor and close it in the destructor, leaving transfers to the handle stream.
 */
#include "rtl/RTL.Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "rtl/RTL.EmbeddedResources.h"
#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Exceptions.h"

namespace {
[[noreturn]] void RaiseReadError() { throw EReadError(u"Stream read error"); }
[[noreturn]] void RaiseWriteError() { throw EWriteError(u"Stream write error"); }

// Read and Write take a 32-bit count, so the 64-bit loops below pass at most MaxInt per call and
// go round again for the rest.
Integer ClampCount(Int64 Count) { return static_cast<Integer>(std::min<Int64>(Count, MaxInt)); }

// The signs are tested first because the casts would turn a negative value into a huge one. With
// both non-negative, the unsigned 64-bit sum cannot wrap, even for the largest Offset and Count.
void CheckBytesRange(const TBytes& Buffer, Integer Offset, Int64 Count) {
  if (Offset < 0 || Count < 0 || static_cast<UInt64>(Offset) + static_cast<UInt64>(Count) > Buffer.size())
    throw EArgumentOutOfRangeException(u"Argument out of range");
}
}  // namespace

// =============================================================================================
// TStream

Integer TStream::Read(TBytes& Buffer, Integer Offset, Integer Count) {
  CheckBytesRange(Buffer, Offset, Count);
  return Read(Buffer.data() + Offset, Count);
}

Integer TStream::Write(const TBytes& Buffer, Integer Offset, Integer Count) {
  CheckBytesRange(Buffer, Offset, Count);
  return Write(Buffer.data() + Offset, Count);
}

// Both loop over partial transfers (pipes deliver what they have) and fail when nothing moves.
void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  // Bytes moved before a failure stay in Buffer and the stream's position stays advanced; nothing
  // is rolled back. A Count of zero or less does nothing and raises nothing.
  auto* p = static_cast<Byte*>(Buffer);
  while (Count > 0) {
    const Integer got = Read(p, ClampCount(Count));
    if (got <= 0) RaiseReadError();
    p += got;
    Count -= got;
  }
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  const auto* p = static_cast<const Byte*>(Buffer);
  while (Count > 0) {
    const Integer put = Write(p, ClampCount(Count));
    if (put <= 0) RaiseWriteError();
    p += put;
    Count -= put;
  }
}

void TStream::ReadBuffer(TBytes& Buffer, Int64 Count) {
  CheckBytesRange(Buffer, 0, Count);
  ReadBuffer(Buffer.data(), Count);
}

void TStream::WriteBuffer(const TBytes& Buffer, Int64 Count) {
  CheckBytesRange(Buffer, 0, Count);
  WriteBuffer(Buffer.data(), Count);
}

// Copies in chunks of at most 1 MiB, so 2.5 MiB takes three rounds of 1, 1 and 0.5 MiB. If a round
// fails, the chunks before it have already been written to this stream.
Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  if (!Source) throw EArgumentNilException(u"Source is nil");
  if (Count <= 0) {
    // The rewind belongs to the "copy all" case only. With a positive Count the copy starts
    // wherever Source stands.
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  constexpr Int64 MaxBufferSize = 0x100000;
  const Int64 total = Count;
  // Small copies get a buffer of just their own size; the lower bound of 1 covers an empty source,
  // where the loop below never runs.
  std::unique_ptr<Byte[]> buffer(new Byte[static_cast<size_t>(std::clamp<Int64>(Count, 1, MaxBufferSize))]);
  while (Count > 0) {
    const Int64 n = std::min(Count, MaxBufferSize);
    Source->ReadBuffer(buffer.get(), n);
    WriteBuffer(buffer.get(), n);
    Count -= n;
  }
  return total;
}

// Measures by moving: the current position is noted first and put back last. A stream that cannot
// seek therefore needs its own override to report a size.
Int64 TStream::GetSize() {
  const Int64 position = Seek(0, soCurrent);
  const Int64 size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::SetSize(Int64 /*NewSize*/) { throw EStreamError(u"The size of a %s cannot be changed", {ClassName()}); }

// =============================================================================================
// TCustomMemoryStream

void TCustomMemoryStream::SetPointer(void* Ptr, NativeInt Size) {
  // Only the pointer and size change here. The old block is not freed and the position is not
  // adjusted, so callers handle both where it matters.
  FMemory = Ptr;
  FSize = Size;
}

Integer TCustomMemoryStream::Read(void* Buffer, Integer Count) {
  // Seek accepts any position, so the range is checked here: a position before the start or at or
  // past the end reads 0 bytes, which ReadBuffer turns into an error.
  if (Count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
  const Integer n = static_cast<Integer>(std::min<Int64>(Count, FSize - FPosition));
  std::memcpy(Buffer, static_cast<const Byte*>(FMemory) + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

Integer TCustomMemoryStream::Write(const void* /*Buffer*/, Integer /*Count*/) { return 0; }

Int64 TCustomMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  // No origin is clamped. With a size of 10, soEnd with -4 gives 6 and soEnd with 5 gives 15; Read
  // and Write decide what such a position means.
  switch (Origin) {
    case soBeginning:
      FPosition = Offset;
      break;
    case soCurrent:
      FPosition += Offset;
      break;
    case soEnd:
      FPosition = FSize + Offset;
      break;
  }
  return FPosition;
}

// Writes the whole block from its start, whatever the position, and leaves the position alone.
void TCustomMemoryStream::SaveToStream(TStream* Stream) { Stream->WriteBuffer(FMemory, FSize); }

void TCustomMemoryStream::SaveToFile(const String& FileName) {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream);
}

// =============================================================================================
// TMemoryStream

namespace {
constexpr NativeInt MemoryDelta = 0x2000;  // capacity granularity
}

TMemoryStream::~TMemoryStream() {
  // A derived class with storage of its own has detached it by now (see Realloc).
  if (FCapacity > 0) std::free(GetMemory());
}

// NewCapacity is passed by reference so that the rounded value reaches SetCapacity, which records
// it. Nothing is stored in the object here, so a raise leaves the old block and capacity in force.
void* TMemoryStream::Realloc(NativeInt& NewCapacity) {
  // Rounds up to a multiple of 0x2000, so 10 becomes 8192. A request equal to the current size is
  // left exact, which lets a caller trim the storage to its contents.
  if (NewCapacity > 0 && NewCapacity != GetSize()) NewCapacity = (NewCapacity + (MemoryDelta - 1)) & ~(MemoryDelta - 1);
  void* memory = GetMemory();
  if (NewCapacity == FCapacity) return memory;
  // Zero is handled apart from realloc, whose result for a size of 0 differs between
  // implementations.
  if (NewCapacity == 0) {
    std::free(memory);
    return nullptr;
  }
  void* result = std::realloc(memory, static_cast<size_t>(NewCapacity));
  if (!result) throw EOutOfMemory(u"Out of memory while expanding memory stream");
  return result;
}

void TMemoryStream::SetCapacity(NativeInt NewCapacity) {
  if (NewCapacity < 0) throw EStreamError(u"Invalid stream capacity (%d)", {Int64(NewCapacity)});
  // Realloc comes before both assignments, since it may raise and may change NewCapacity. Cutting
  // the capacity below the size also cuts the size; the position is kept.
  void* memory = Realloc(NewCapacity);
  FCapacity = NewCapacity;
  SetPointer(memory, std::min<NativeInt>(static_cast<NativeInt>(GetSize()), NewCapacity));
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) throw EStreamError(u"Invalid stream size (%d)", {NewSize});
  const NativeInt oldSize = static_cast<NativeInt>(GetSize());
  // The capacity follows the size in both directions, so shrinking can give memory back. oldSize
  // is taken beforehand because SetCapacity may lower the size, and it marks where zeroing starts.
  SetCapacity(static_cast<NativeInt>(NewSize));
  if (NewSize > oldSize)
    std::memset(static_cast<Byte*>(GetMemory()) + oldSize, 0, static_cast<size_t>(NewSize - oldSize));
  SetPointer(GetMemory(), static_cast<NativeInt>(NewSize));
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  SetPointer(nullptr, 0);
  FPosition = 0;
}

Integer TMemoryStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0 || FPosition < 0) return 0;
  // The position may lie past the end; then the write starts there and the stream grows to cover
  // both the gap and the data.
  const Int64 end = FPosition + Count;
  const NativeInt size = static_cast<NativeInt>(GetSize());
  if (end > size) {
    // Growing by at least a quarter keeps many small writes from reallocating each time. With a
    // capacity of 8192 and an end of 8193, 10240 is requested and Realloc rounds it to 16384.
    if (end > FCapacity) SetCapacity(static_cast<NativeInt>(std::max<Int64>(end, FCapacity + FCapacity / 4)));
    // A write beyond the end leaves no uninitialised gap behind it.
    if (FPosition > size) std::memset(static_cast<Byte*>(GetMemory()) + size, 0, static_cast<size_t>(FPosition - size));
    SetPointer(GetMemory(), static_cast<NativeInt>(end));
  }
  std::memcpy(static_cast<Byte*>(GetMemory()) + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = end;
  return Count;
}

void* TMemoryStream::ReserveWrite(NativeInt Count) {
  if (FPosition < 0 || Count < 0) throw EStreamError(u"Invalid stream room (%d at %d)", {Int64(Count), FPosition});
  // Only the capacity may grow here. Size and position stay put, so a reservation that is
  // abandoned leaves the stream's contents as they were.
  const Int64 end = FPosition + Count;
  if (end > FCapacity) SetCapacity(static_cast<NativeInt>(std::max<Int64>(end, FCapacity + FCapacity / 4)));
  return static_cast<Byte*>(GetMemory()) + FPosition;
}

void TMemoryStream::CommitWrite(NativeInt Count) {
  if (Count <= 0) return;
  const Int64 end = FPosition + Count;
  // Guards against taking in more than the block holds. It compares with the capacity, not with
  // the count reserved, so a larger Count that still fits passes.
  if (FPosition < 0 || end > FCapacity)
    throw EStreamError(u"Invalid stream room (%d at %d)", {Int64(Count), FPosition});
  const NativeInt size = static_cast<NativeInt>(GetSize());
  if (end > size) {
    // As Write: a gap before the position reads as zeros.
    if (FPosition > size) std::memset(static_cast<Byte*>(GetMemory()) + size, 0, static_cast<size_t>(FPosition - size));
    SetPointer(GetMemory(), static_cast<NativeInt>(end));
  }
  FPosition = end;
}

TMemoryStream* TMemoryStream::WritesInPlace(TStream* Stream) {
  // The classes here that keep Write as it is.
  if (!Stream) return nullptr;
  // Compares exact types on purpose: a dynamic_cast would also accept a descendant that overrides
  // Write, and direct writes into the storage would bypass that override.
  const std::type_info& type = typeid(*Stream);
  return type == typeid(TMemoryStream) || type == typeid(TBytesStream) || type == typeid(TStringStream)
             ? static_cast<TMemoryStream*>(Stream)
             : nullptr;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  // Loads the whole source, not the rest from its position. This stream's own position is kept
  // unless it lies beyond the new end.
  Stream->SetPosition(0);
  const Int64 count = Stream->GetSize();
  if (count < 0) throw EStreamError(u"Invalid stream size (%d)", {count});
  // Sized without clearing first: the read fills every byte (a whole project is megabytes).
  SetCapacity(static_cast<NativeInt>(count));
  SetPointer(GetMemory(), static_cast<NativeInt>(count));
  if (FPosition > count) FPosition = count;
  if (count == 0) return;
  try {
    Stream->ReadBuffer(GetMemory(), count);
  } catch (...) {
    // What a failed read left is never seen uninitialised.
    std::memset(GetMemory(), 0, static_cast<size_t>(count));
    throw;
  }
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

// =============================================================================================
// TBytesStream

TBytesStream::TBytesStream(TBytes Bytes) : FBytes(std::move(Bytes)) {
  NativeInt capacity = static_cast<NativeInt>(FBytes.size());
  // The pointer must be set before SetCapacity: Realloc then recognises the array as the current
  // storage and returns it unchanged, and only the capacity gets recorded.
  SetPointer(FBytes.data(), capacity);
  SetCapacity(capacity);
}

// The bytes given are used in place until the stream's capacity changes; from then on the
// storage is the heap block of a plain memory stream. Growing a byte array copies it into fresh
// memory each time and zeroes what it adds, where realloc extends or remaps a large block: writing
// a document of megabytes into the stream cost several times its own encoding.
TBytesStream::~TBytesStream() {
  // While the array is still in use its memory belongs to FBytes. Detaching it keeps the base
  // destructor, which sees a capacity above 0, from passing that memory to free.
  if (!FBytes.empty() && GetMemory() == FBytes.data()) SetPointer(nullptr, 0);
}

void* TBytesStream::Realloc(NativeInt& NewCapacity) {
  // Once the storage has left the array, or when the array was empty from the start, the block is
  // an ordinary heap block and the base class handles it.
  if (FBytes.empty() || GetMemory() != FBytes.data()) return TMemoryStream::Realloc(NewCapacity);
  if (NewCapacity == static_cast<NativeInt>(FBytes.size())) return FBytes.data();
  if (NewCapacity > 0 && NewCapacity != GetSize()) NewCapacity = (NewCapacity + (MemoryDelta - 1)) & ~(MemoryDelta - 1);
  void* block = nullptr;
  if (NewCapacity > 0) {
    block = std::malloc(static_cast<size_t>(NewCapacity));
    if (!block) throw EOutOfMemory(u"Out of memory while expanding memory stream");
    // The copy covers the whole array up to the new capacity, not just the stream's size, so bytes
    // placed in reserved room survive the change.
    std::memcpy(block, FBytes.data(), std::min(FBytes.size(), static_cast<size_t>(NewCapacity)));
  }
  // The array is released only after the copy, and a failed allocation leaves it in use. Swapping
  // with a temporary gives its memory back, and the empty FBytes then sends later calls to the
  // base class.
  TBytes().swap(FBytes);
  return block;
}

TBytes TBytesStream::GetBytes() const {
  auto* self = const_cast<TBytesStream*>(this);
  const auto* bytes = static_cast<const Byte*>(self->GetMemory());
  return bytes ? TBytes(bytes, bytes + self->GetSize()) : TBytes();
}

// =============================================================================================
// TStringStream

TStringStream::TStringStream() : TStringStream(String()) {}

TStringStream::TStringStream(const String& AString, TEncoding* AEncoding, bool AOwnsEncoding)
    : TBytesStream((AEncoding ? AEncoding : TEncoding::GetUTF8())->GetBytes(AString)),
      FEncoding(AEncoding ? AEncoding : TEncoding::GetUTF8()),
      FOwnsEncoding(AOwnsEncoding && AEncoding) {}

TStringStream::TStringStream(const TBytes& ABytes, TEncoding* AEncoding, bool AOwnsEncoding)
    : TBytesStream(ABytes),
      FEncoding(AEncoding ? AEncoding : TEncoding::GetUTF8()),
      FOwnsEncoding(AOwnsEncoding && AEncoding) {}

TStringStream::~TStringStream() {
  if (FOwnsEncoding) TEncoding::FreeEncoding(FEncoding);
}

String TStringStream::GetDataString() const {
  const auto size = static_cast<Integer>(const_cast<TStringStream*>(this)->GetSize());
  return FEncoding->GetString(static_cast<const Byte*>(GetMemory()), size);
}

String TStringStream::ReadString(Integer Count) {
  const Int64 left = std::max<Int64>(0, GetSize() - FPosition);
  // Count is in bytes, not characters, so a cut can fall inside a multi-byte character. A negative
  // Count reads nothing.
  const auto bytes = static_cast<Integer>(std::min<Int64>(std::max(Count, 0), left));
  String result = FEncoding->GetString(static_cast<const Byte*>(GetMemory()) + FPosition, bytes);
  FPosition += bytes;
  return result;
}

void TStringStream::WriteString(const String& AString) {
  const TBytes bytes = FEncoding->GetBytes(AString);
  // Writes at the current position, which is 0 after construction, so a first WriteString
  // overwrites the initial text instead of appending to it.
  WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

// =============================================================================================
// THandleStream

namespace {
String SystemReason(int Error) { return SysErrorMessage(Error); }
}  // namespace

Integer THandleStream::Read(void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  for (;;) {
    // May return fewer bytes than asked, and 0 at the end of the file; ReadBuffer does the
    // looping. A call interrupted by a signal before moving data is repeated.
    const ssize_t n = ::read(FHandle, Buffer, static_cast<size_t>(Count));
    if (n >= 0) return static_cast<Integer>(n);
    if (errno != EINTR) throw EReadError(u"Stream read error. %s", {SystemReason(errno)});
  }
}

Integer THandleStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  for (;;) {
    const ssize_t n = ::write(FHandle, Buffer, static_cast<size_t>(Count));
    if (n >= 0) return static_cast<Integer>(n);
    if (errno != EINTR) throw EWriteError(u"Stream write error. %s", {SystemReason(errno)});
  }
}

Int64 THandleStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t result = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
  if (result < 0) throw EStreamError(u"Stream seek error. %s", {SystemReason(errno)});
  return result;
}

Int64 THandleStream::GetSize() {
  struct stat info;
  // A regular file's size comes from fstat without moving the descriptor's offset. Other kinds,
  // such as block devices, for which st_size is no measure, fall back to seeking.
  if (::fstat(FHandle, &info) == 0 && S_ISREG(info.st_mode)) return info.st_size;
  return TStream::GetSize();
}

void THandleStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) throw EStreamError(u"Invalid stream size (%d)", {NewSize});
  // Taken before the cut, because ftruncate leaves the offset where it was. Without the seek back
  // below, the next write would leave a gap of zeros past the new end.
  const Int64 position = GetPosition();
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
    throw EWriteError(u"Stream write error. %s", {SystemReason(errno)});
  if (position > NewSize) Seek(NewSize, soBeginning);
}

// =============================================================================================
// TFileStream

TFileStream::TFileStream(const String& AFileName, Word Mode, Cardinal Rights)
    : THandleStream(-1), FFileName(AFileName) {
  const std::string path = StringToUTF8(AFileName);
  const bool create = (Mode & fmCreate) == fmCreate;
  int flags = O_CLOEXEC;
  // Tested before the plain create case because fmCreateNew contains all of fmCreate's bits:
  // 0xFF04 would match both tests.
  if ((Mode & fmCreateNew) == fmCreateNew) {
    // O_EXCL refuses any existing entry, links included (never followed with O_CREAT).
    flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
  } else if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    // The low two bits hold the access mode, so share bits such as 0x0020 drop out: fmOpenRead |
    // fmShareDenyWrite gives 0.
    switch (Mode & 3) {
      case fmOpenRead:
        flags |= O_RDONLY;
        break;
      case fmOpenWrite:
        flags |= O_WRONLY;
        break;
      default:
        flags |= O_RDWR;
        break;
    }
  }
  int error = 0;
  int fd = path.empty() ? -1 : ::open(path.c_str(), flags, static_cast<mode_t>(Rights));
  if (fd < 0) {
    error = path.empty() ? ENOENT : errno;
  } else {
    struct stat info;
    // Linux lets a folder be opened read-only, and only later reads would fail, so the kind is
    // checked now and reported as EISDIR.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      fd = -1;
      error = EISDIR;
    }
  }
  if (fd < 0) {
    if (create) throw EFCreateError(u"Cannot create file \"%s\". %s", {AFileName, SystemReason(error)});
    throw EFOpenError(u"Cannot open file \"%s\". %s", {AFileName, SystemReason(error)});
  }
  FHandle = fd;
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// =============================================================================================
// TResourceStream

TResourceStream::TResourceStream(const void* /*Instance*/, StringView ResName, StringView ResType) {
  const TEmbeddedResource* resource = FindEmbeddedResource(ResName, ResType);
  if (!resource) throw EResNotFound(u"Resource %s not found", {ResName});
  // The const_cast only fits SetPointer's signature; the data stays constant because Write below
  // raises, even for a count of 0.
  SetPointer(const_cast<unsigned char*>(resource->Data), static_cast<NativeInt>(resource->Size));
}

Integer TResourceStream::Write(const void* /*Buffer*/, Integer /*Count*/) {
  throw EStreamError(u"Can't write to a read-only resource stream");
}
