/*
 * Wraps a stream and XORs the bytes passing through it with a repeating key. Reading transforms
 * the caller's buffer in place, while writing transforms a copy; since XOR is its own inverse,
 * Apply serves both directions. The shared state is the key phase FKeyIndex, which Apply advances
 * and Seek recomputes, so moving the inner stream directly would put the phase out of step with
 * the data.
 */
#include "zcl/base/ZCL.Crypto.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rtl/RTL.Exceptions.h"

namespace {
// Bytes scrambled against one stretch of the repeated key.
constexpr Integer PatternBlock = 4096;
}  // namespace

TXORStream::TXORStream(const TBytes& AKey, TStream* AStream, TStreamOwnership AOwnership)
    : FKey(AKey), FKeyLength(static_cast<Integer>(AKey.size())), FStream(AStream), FOwnership(AOwnership) {
  // Checked before the remainder below, which would otherwise divide by zero.
  if (FKeyLength == 0) throw EArgumentException(u"The key of a XOR stream cannot be empty");
  FKeyIndex = static_cast<Integer>(FStream->GetPosition() % FKeyLength);
  // The key repeated from every phase over a whole block, so that a block is XORed word by word.
  FPattern.resize(static_cast<size_t>(FKeyLength + PatternBlock));
  // With a 3-byte key the pattern holds 4099 bytes, so a full block starting at phase 2 still ends
  // inside it, at index 4097.
  for (size_t i = 0; i < FPattern.size(); ++i) FPattern[i] = FKey[i % FKey.size()];
}

TXORStream::~TXORStream() {
  if (FOwnership == soOwned) Free(FStream);
}

void TXORStream::Apply(Byte* Data, Integer Count) {
  while (Count > 0) {
    const Integer n = std::min(Count, PatternBlock);
    const Byte* key = FPattern.data() + FKeyIndex;
    Integer i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t word, mask;
      std::memcpy(&word, Data + i, 8);
      std::memcpy(&mask, key + i, 8);
      word ^= mask;
      std::memcpy(Data + i, &word, 8);
    }
    for (; i < n; ++i) Data[i] ^= key[i];
    FKeyIndex = (FKeyIndex + n) % FKeyLength;
    Data += n;
    Count -= n;
  }
}

Integer TXORStream::Read(void* Buffer, Integer Count) {
  const Integer n = FStream->Read(Buffer, Count);
  if (n > 0) Apply(static_cast<Byte*>(Buffer), n);
  return n;
}

Integer TXORStream::Write(const void* Buffer, Integer Count) {
  const Byte* in = static_cast<const Byte*>(Buffer);
  Integer total = 0;
  while (Count > 0) {
    const Integer n = std::min(Count, static_cast<Integer>(sizeof FBuffer));
    std::memcpy(FBuffer, in, static_cast<size_t>(n));
    Apply(FBuffer, n);
    total += FStream->Write(FBuffer, n);
    in += n;
    Count -= n;
  }
  return total;
}

Int64 TXORStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  const Int64 p = FStream->Seek(Offset, Origin);
  // A negative position still yields a valid phase: -1 with a 3-byte key gives -1, then 2.
  FKeyIndex = static_cast<Integer>(((p % FKeyLength) + FKeyLength) % FKeyLength);
  return p;
}
