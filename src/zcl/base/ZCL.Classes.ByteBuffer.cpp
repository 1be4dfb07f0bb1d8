/*
 * Implements byte storage in three forms: a zero-filled work buffer with a used count, a bit
 * reader over memory it does not own, and a memory stream shared under a lock. Buffer resizes go
 * through SetSize, which also serves construction and destruction. The container's LockData and
 * UnlockData must be paired by the caller.
 */
#include "zcl/base/ZCL.Classes.ByteBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Threading.h"

TZCLByteBuffer::TZCLByteBuffer(Integer ASize) {
  // Checked here because SetSize silently ignores a negative size.
  if (ASize < 0) throw EInvalidArgument(String(u"TZCLByteBuffer"));
  SetSize(ASize);
}

TZCLByteBuffer::~TZCLByteBuffer() { SetSize(0); }

void TZCLByteBuffer::SetSize(Integer NewSize) {
  if (NewSize == FSize || NewSize < 0) return;
  Byte* block = nullptr;
  if (NewSize > 0) {
    // The new block is obtained before the old one is touched, so a failed allocation leaves the
    // buffer unchanged.
    block = static_cast<Byte*>(std::calloc(static_cast<size_t>(NewSize), 1));
    if (!block) throw EOutOfMemory(u"Out of memory");
  }
  // Shrinking cuts the used count too: 10 bytes used, resized to 4, leaves 4.
  FUsed = std::min(std::max(FUsed, 0), NewSize);
  if (FUsed > 0 && block && FMemory) std::memcpy(block, FMemory, static_cast<size_t>(FUsed));
  std::free(FMemory);
  FMemory = block;
  // Data mirrors FMemory; pointers taken before a resize are dead after it.
  Data = FMemory;
  FSize = NewSize;
}

Integer TZCLByteBuffer::SetUsed(Integer Value) {
  FUsed = std::clamp(Value, 0, FSize);
  return FUsed;
}

void TZCLByteBuffer::Reset(bool ClearData) {
  if (ClearData && FSize > 0) std::memset(FMemory, 0, static_cast<size_t>(FSize));
  FUsed = 0;
}

bool TZCLByteBuffer::Equals(const TObject* Obj) const {
  if (Obj == this) return true;
  if (!Obj || Obj->ClassType() != ClassType()) return false;
  const auto* other = static_cast<const TZCLByteBuffer*>(Obj);
  // Compares the whole block, including bytes beyond the used count.
  return other->FSize == FSize && (FSize == 0 || std::memcmp(other->FMemory, FMemory, static_cast<size_t>(FSize)) == 0);
}

void TZCLRemovableByteBuffer::Remove(Integer Count) {
  if (Count < 0) throw EInvalidArgument(u"Count cannot be negative");
  const Integer n = std::min(Count, GetUsed());
  const Integer rest = GetUsed() - n;
  // The ranges may overlap, hence memmove: with 10 bytes used, Remove(4) moves 6 to the front.
  if (rest > 0) std::memmove(GetMemory(), GetMemory() + n, static_cast<size_t>(rest));
  SetUsedRaw(rest);
}

Cardinal TZCLBitStream::Read(Byte Count) {
  // Widened to Int64 so that the sum cannot overflow near the Integer limit.
  if (Count == 0 || static_cast<Int64>(FPosition) + Count > FSize) throw EInvalidArgument(u"Bits index out of range");
  Cardinal result = 0;
  // Fields may cross bytes: 4 bits from position 6 of 01 80 (hex) give 0110, which is 6.
  for (Byte i = 0; i < Count; ++i, ++FPosition)
    result = result << 1 | ((FData[FPosition >> 3] >> (7 - (FPosition & 7))) & 1u);
  return result;
}

void TZCLBitStream::SetPosition(Integer Value) {
  if (Value < 0 || Value > FSize) throw EInvalidArgument(u"Bits index out of range");
  FPosition = Value;
}

TZCLDataContainer::TZCLDataContainer()
    : FStream(Create<TMemoryStream>()), FLock(Create<TZCLCriticalSection>(this, u"TZCLDataContainer.Lock")) {}

TZCLDataContainer::TZCLDataContainer(TStream* Source) : TZCLDataContainer() {
  Source->SetPosition(0);
  FStream->CopyFrom(Source, 0);
}

TZCLDataContainer::TZCLDataContainer(TStream* Source, Integer Count) : TZCLDataContainer() {
  // Sized first so that ReadBuffer has Count bytes to write into.
  SetDataSize(Count);
  if (Count > 0) Source->ReadBuffer(FStream->GetMemory(), Count);
}

TZCLDataContainer::TZCLDataContainer(TMemoryStream* Stream, TStreamOwnership Ownership)
    : FStream(Stream),
      FLock(Create<TZCLCriticalSection>(this, u"TZCLDataContainer.Lock")),
      FOwnsStream(Ownership == soOwned) {}

TZCLDataContainer::~TZCLDataContainer() {
  if (FOwnsStream) Free(FStream);
  Free(FLock);
}

void* TZCLDataContainer::GetData() { return FStream->GetMemory(); }

Integer TZCLDataContainer::GetDataSize() {
  FLock->Enter();
  const Integer size = static_cast<Integer>(FStream->GetSize());
  FLock->Leave();
  return size;
}

bool TZCLDataContainer::SetDataSize(Integer Size) {
  FLock->Enter();
  try {
    FStream->SetSize(std::max(Size, 0));
    // Clears old contents as well, unlike the byte buffer's resize.
    if (Size > 0) std::memset(FStream->GetMemory(), 0, static_cast<size_t>(Size));
  } catch (...) {
    // Released before rethrowing, or other threads would wait forever.
    FLock->Leave();
    throw;
  }
  FLock->Leave();
  return true;
}

TMemoryStream* TZCLDataContainer::LockData() {
  // Stays held on return until UnlockData.
  FLock->Enter();
  return FStream;
}

void TZCLDataContainer::UnlockData() { FLock->Leave(); }

bool DataContainersEqual(const IPtr<IZCLDataContainer>& A, const IPtr<IZCLDataContainer>& B) {
  if (A.get() == B.get()) return true;
  if (!A || !B) return false;
  const Integer size = A->GetDataSize();
  return size == B->GetDataSize() && (size == 0 || std::memcmp(A->GetData(), B->GetData(), static_cast<size_t>(size)) == 0);
}
