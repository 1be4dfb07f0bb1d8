/*
 * Computes the hashes behind the static hash classes: a chained 32-bit lookup3, CRC-32 and MD5,
 * plus a separate hash for names. Streams and texts are first turned into runs of bytes, which go
 * to a class's Update. For CRC-32 and MD5 the state value is the address of a heap object, made by
 * Initialize and freed by Finalize, while for lookup3 it is the hash value itself. CRC-32 picks a
 * byte table, slicing tables or carry-less multiply folding by table, size and processor, and its
 * paths over the built-in table agree on the result. MD5 collects 64-byte blocks and pads the last
 * one on finalizing.
 */
#include "zcl/base/ZCL.Hashes.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace detail {
// A memory stream is passed on straight from its buffer, in pieces of at most 0x40000000 bytes and
// without progress calls. Other streams are copied through a 256-byte block, and one that already
// stands at its end causes no Update at all.
void HashStreamBlocks(TStream* Stream, const std::function<void(const void*, Integer)>& Update,
                      const TZCLHashProgressEvent& OnProgress) {
  const Int64 size = Stream->GetSize();
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(Stream)) {
    // A position beyond the end is pulled back to the end, so that the remaining length below is 0
    // and not negative.
    const Int64 position = std::min(memory->GetPosition(), size);
    const Byte* p = static_cast<const Byte*>(memory->GetMemory()) + position;
    // At least one Update, even over no bytes: a chained hash mixes its seed in every call.
    Int64 left = size - position;
    do {
      // The piece size has to fit a 32-bit Integer, which the Int64 length of a large stream may
      // not.
      const Integer n = static_cast<Integer>(std::min<Int64>(left, 0x40000000));
      Update(p, n);
      p += n;
      left -= n;
    } while (left > 0);
    return;
  }
  Byte block[256];
  for (;;) {
    // The size was taken once at the start, so bytes appended while hashing do not keep the loop
    // going once that size is reached.
    if (Stream->GetPosition() >= size) break;
    const Integer n = Stream->Read(block, sizeof(block));
    // A read that delivers nothing ends the loop, otherwise a stream shorter than its reported
    // size would spin here forever.
    if (n <= 0) break;
    const Int64 position = Stream->GetPosition();
    Update(block, n);
    // The percentage is that of the position in the whole stream, not of the part being hashed:
    // after the first block from position 0 of a 1024-byte stream it is 25.
    if (OnProgress && size > 0) OnProgress(nullptr, static_cast<Single>(static_cast<double>(position) / size * 100.0));
  }
}

// Without an encoding each code unit gives two bytes, low byte first, whatever the byte order of
// the machine: u"A" (0x0041) becomes 41 00.
TBytes HashTextBytes(StringView Text, TEncoding* Encoding) {
  if (Encoding) return Encoding->GetBytes(Text);
  TBytes bytes(Text.size() * 2);
  for (size_t i = 0; i < Text.size(); ++i) {
    bytes[2 * i] = static_cast<Byte>(Text[i]);
    bytes[2 * i + 1] = static_cast<Byte>(Text[i] >> 8);
  }
  return bytes;
}
}  // namespace detail

// lookup3 -------------------------------------------------------------------------------------

namespace {
// k has to lie in 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit
// value.
inline Cardinal Rot(Cardinal x, int k) { return (x << k) | (x >> (32 - k)); }

// Each line changes one word from another and then feeds a third, so the order of the lines and
// the shift counts are part of the hash value.
inline void Mix(Cardinal& a, Cardinal& b, Cardinal& c) {
  a -= c, a ^= Rot(c, 4), c += b;
  b -= a, b ^= Rot(a, 6), a += c;
  c -= b, c ^= Rot(b, 8), b += a;
  a -= c, a ^= Rot(c, 16), c += b;
  b -= a, b ^= Rot(a, 19), a += c;
  c -= b, c ^= Rot(b, 4), b += a;
}

inline void Final(Cardinal& a, Cardinal& b, Cardinal& c) {
  c ^= b, c -= Rot(b, 14);
  a ^= c, a -= Rot(c, 11);
  b ^= a, b -= Rot(a, 25);
  c ^= b, c -= Rot(b, 16);
  a ^= c, a -= Rot(c, 4);
  b ^= a, b -= Rot(a, 14);
  c ^= b, c -= Rot(b, 24);
}

// Builds the word from single bytes, so the address needs no alignment and the result does not
// depend on the machine: 01 02 03 04 gives 0x04030201.
inline Cardinal Le32(const Byte* k) { return k[0] | Cardinal(k[1]) << 8 | Cardinal(k[2]) << 16 | Cardinal(k[3]) << 24; }
}  // namespace

// Takes 12 bytes at a time into three words with Mix and leaves the last 1 to 12 bytes to Final.
// The length goes into the starting value, so inputs that differ only in trailing zero bytes start
// from different words.
Cardinal TZCLHashBobJenkins::HashLittle(const void* Data, size_t Length, Cardinal InitVal) {
  const Byte* k = static_cast<const Byte*>(Data);
  Cardinal a, b, c;
  a = b = c = 0xDEADBEEF + static_cast<Cardinal>(Length) + InitVal;
  // The comparison is strict so that a last full block goes through Final and not Mix: 24 bytes
  // make one Mix and then case 12, 25 bytes make two and then case 1.
  while (Length > 12) {
    a += Le32(k);
    b += Le32(k + 4);
    c += Le32(k + 8);
    Mix(a, b, c);
    Length -= 12;
    k += 12;
  }
  // The cases fall through from the highest remaining byte down to k[0], adding each to the place
  // Le32 would have given it. Bytes past the end of the data are not read.
  switch (Length) {
    case 12:
      c += Cardinal(k[11]) << 24;
      [[fallthrough]];
    case 11:
      c += Cardinal(k[10]) << 16;
      [[fallthrough]];
    case 10:
      c += Cardinal(k[9]) << 8;
      [[fallthrough]];
    case 9:
      c += k[8];
      [[fallthrough]];
    case 8:
      b += Cardinal(k[7]) << 24;
      [[fallthrough]];
    case 7:
      b += Cardinal(k[6]) << 16;
      [[fallthrough]];
    case 6:
      b += Cardinal(k[5]) << 8;
      [[fallthrough]];
    case 5:
      b += k[4];
      [[fallthrough]];
    case 4:
      a += Cardinal(k[3]) << 24;
      [[fallthrough]];
    case 3:
      a += Cardinal(k[2]) << 16;
      [[fallthrough]];
    case 2:
      a += Cardinal(k[1]) << 8;
      [[fallthrough]];
    case 1:
      a += k[0];
      break;
    case 0:
      // Reached only for empty input, as the loop above leaves at least one byte of anything
      // longer. The result is then 0xDEADBEEF + InitVal without any mixing.
      return c;
  }
  Final(a, b, c);
  return c;
}

// The result depends on how the data is cut up: two calls with 10 bytes each do not amount to one
// call with 20, since each call hashes its bytes as a message of its own, seeded by the previous
// value.
void TZCLHashBobJenkins::Update(TZCLHashState& State, const void* Data, Integer Size) {
  const Byte* p = static_cast<const Byte*>(Data);
  Cardinal value = static_cast<Cardinal>(State);
  // A negative size counts as 0, and the do loop still runs once, so even an empty Update changes
  // the value.
  Integer left = std::max(Size, 0);
  do {
    // The limit equals the piece size in HashStreamBlocks, so a memory stream's pieces are not cut
    // a second time here.
    const Integer n = std::min(left, 0x40000000);
    value = HashLittle(p, static_cast<size_t>(n), value);
    p += n;
    left -= n;
  } while (left > 0);
  State = value;
}

// CRC-32 --------------------------------------------------------------------------------------

namespace {
// Table is borrowed, not copied: a caller's table has to stay alive and unchanged until the state
// is finalized.
struct TCrcState {
  Cardinal Crc;
  const Cardinal* Table;
};

// Written with its x^32 term, bit 32, so that the xor in PowerOfX also clears the bit that has
// just been shifted out.
constexpr UInt64 KCrcPolynomial = 0x104C11DB7ull;

// x^N mod the polynomial: the constants that move a block N bits further down the message.
constexpr Cardinal PowerOfX(int N) {
  // r stays below 2^32 after each step, which makes the final cast lossless. PowerOfX(32) is
  // 0x04C11DB7, the first power that needs a reduction.
  UInt64 r = 1;
  for (int i = 0; i < N; ++i) {
    r <<= 1;
    if (r & 0x100000000ull) r ^= KCrcPolynomial;
  }
  return static_cast<Cardinal>(r);
}

// Slicing-by-8 tables: Slices[k][b] is the CRC of byte b followed by k zero bytes.
struct TCrcSlices {
  Cardinal T[8][256];
};

// Built on the first call and shared afterwards; initialization of a local static is thread-safe.
const TCrcSlices& CrcSlices() {
  static const TCrcSlices slices = [] {
    TCrcSlices s{};
    const Cardinal* t = TZCLHashCRC32::DefaultTable();
    for (int b = 0; b < 256; ++b) s.T[0][b] = t[b];
    // Row k needs row k - 1 complete: each entry is the one above it moved on by one more zero
    // byte.
    for (int k = 1; k < 8; ++k)
      for (int b = 0; b < 256; ++b) s.T[k][b] = (s.T[k - 1][b] << 8) ^ t[s.T[k - 1][b] >> 24];
    return s;
  }();
  return slices;
}

// Most significant byte first, the order in which this CRC consumes the message; Le32 would feed
// the bytes backwards.
inline Cardinal Be32(const Byte* p) {
  return Cardinal(p[0]) << 24 | Cardinal(p[1]) << 16 | Cardinal(p[2]) << 8 | Cardinal(p[3]);
}

// The plain byte-wise form, which works with any most-significant-bit-first table: the top byte of
// the CRC xor the next message byte picks the entry, and the other three bytes move up.
Cardinal CrcBytes(Cardinal Crc, const Byte* P, size_t Size, const Cardinal* Table) {
  for (size_t i = 0; i < Size; ++i) Crc = (Crc << 8) ^ Table[(Crc >> 24) ^ P[i]];
  return Crc;
}

// Gives what CrcBytes gives with the built-in table, eight bytes per step. It takes no table
// because the slices exist for the built-in one only.
Cardinal CrcSliced(Cardinal Crc, const Byte* P, size_t Size) {
  const auto& t = CrcSlices().T;
  for (; Size >= 8; P += 8, Size -= 8) {
    // The running CRC overlaps only the first four bytes of a step; the other four enter the
    // lookup unchanged.
    const Cardinal a = Crc ^ Be32(P);
    const Cardinal b = Be32(P + 4);
    // The first byte of the eight has seven more behind it and so uses row 7, the last one has
    // none and uses row 0.
    Crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^ t[3][b >> 24] ^
          t[2][(b >> 16) & 0xFF] ^ t[1][(b >> 8) & 0xFF] ^ t[0][b & 0xFF];
  }
  // Up to seven bytes are left, too few for another step.
  return CrcBytes(Crc, P, Size, TZCLHashCRC32::DefaultTable());
}

#if defined(__x86_64__) && defined(__GNUC__)
// Tells Update that the folding functions are compiled in; on other targets its branches for them
// disappear.
#define ZEPHSE_CRC_CLMUL 1
// Carry-less multiply folding: four 128-bit lanes are folded 512 bits ahead until fewer than 64
// bytes are left, then into one lane; what the lane holds has the CRC of the bytes folded so far,
// which the byte table finishes. The bytes are reversed in each lane so that bit 127 is the first
// bit of the message, as this CRC reads it.
#define ZEPHSE_CRC_TARGET __attribute__((target("pclmul,ssse3")))
ZEPHSE_CRC_TARGET inline __m128i CrcLoad(const Byte* P) {
  const __m128i swap = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), swap);
}

// A lane's high half moves by the distance + 64 bits (K's low half), its low half by the
// distance (K's high half).
ZEPHSE_CRC_TARGET inline __m128i CrcFold(__m128i X, __m128i K) {
  // 0x01 pairs X's high half with K's low half, 0x10 X's low half with K's high half. K's halves
  // hold 32-bit remainders, so each product has at most 95 bits and fits the lane without a
  // reduction.
  return _mm_xor_si128(_mm_clmulepi64_si128(X, K, 0x01), _mm_clmulepi64_si128(X, K, 0x10));
}

// Folds the remaining whole 16-byte blocks into X, then the rest byte by byte.
ZEPHSE_CRC_TARGET Cardinal CrcFoldedTail(__m128i X, const Byte* P, size_t Size) {
  // _mm_set_epi64x takes the high half first: x^128 goes high and x^192 low, as CrcFold expects.
  static const __m128i k128 = _mm_set_epi64x(PowerOfX(128), PowerOfX(192));
  for (; Size >= 16; P += 16, Size -= 16) X = _mm_xor_si128(CrcFold(X, k128), CrcLoad(P));
  alignas(16) Byte rest[16];
  // Reversing the lane again puts its bytes back into message order, so that the table code can
  // read them like ordinary data.
  _mm_store_si128(reinterpret_cast<__m128i*>(rest),
                  _mm_shuffle_epi8(X, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)));
  // The inner call reduces the lane to a CRC and starts at 0 because the caller's CRC was already
  // folded in with the first block. The outer call goes on with the last 0 to 15 bytes.
  return CrcSliced(CrcSliced(0, rest, 16), P, Size);
}

// Needs at least 64 bytes: the first four lanes are loaded unconditionally, and with less the
// unsigned Size would wrap around. Update comes here with 128 or more.
ZEPHSE_CRC_TARGET Cardinal CrcFolded(Cardinal Crc, const Byte* P, size_t Size) {
  static const __m128i k512 = _mm_set_epi64x(PowerOfX(512), PowerOfX(576));
  static const __m128i k128 = _mm_set_epi64x(PowerOfX(128), PowerOfX(192));
  // The running CRC is xored into the top 32 bits, which hold the first four message bytes, just
  // as CrcSliced xors it into its first word.
  __m128i x0 = _mm_xor_si128(CrcLoad(P), _mm_set_epi32(static_cast<int>(Crc), 0, 0, 0));
  __m128i x1 = CrcLoad(P + 16), x2 = CrcLoad(P + 32), x3 = CrcLoad(P + 48);
  P += 64, Size -= 64;
  // For 200 bytes, 64 are loaded above, two passes take 128 more and 8 are left for the tail.
  for (; Size >= 64; P += 64, Size -= 64) {
    x0 = _mm_xor_si128(CrcFold(x0, k512), CrcLoad(P));
    x1 = _mm_xor_si128(CrcFold(x1, k512), CrcLoad(P + 16));
    x2 = _mm_xor_si128(CrcFold(x2, k512), CrcLoad(P + 32));
    x3 = _mm_xor_si128(CrcFold(x3, k512), CrcLoad(P + 48));
  }
  // x0 holds the earliest bytes, so it is moved 128 bits on into x1, that into x2 and that into
  // x3. Another order would give the lanes wrong distances.
  x1 = _mm_xor_si128(CrcFold(x0, k128), x1);
  x2 = _mm_xor_si128(CrcFold(x1, k128), x2);
  x3 = _mm_xor_si128(CrcFold(x2, k128), x3);
  return CrcFoldedTail(x3, P, Size);
}

// Has to be asked before CrcFolded is called: the target attribute lets the compiler use
// instructions which a processor without these features cannot execute. The answer is kept after
// the first call.
bool HasClmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return has;
}

// The same folding four lanes at a time per register where the processor multiplies 512-bit
// registers: four registers 2048 bits ahead, then into one, then into the 128-bit lanes above.
#define ZEPHSE_CRC_TARGET512 __attribute__((target("pclmul,ssse3,avx512f,avx512bw,vpclmulqdq")))
ZEPHSE_CRC_TARGET512 inline __m512i CrcLoad512(const Byte* P) {
  // The byte shuffle works inside each 128-bit lane, so every 16 bytes are reversed on their own
  // while the lanes stay in memory order, the earliest bytes in lane 0.
  const __m512i swap = _mm512_set_epi64(0x0001020304050607, 0x08090A0B0C0D0E0F, 0x0001020304050607, 0x08090A0B0C0D0E0F,
                                        0x0001020304050607, 0x08090A0B0C0D0E0F, 0x0001020304050607, 0x08090A0B0C0D0E0F);
  return _mm512_shuffle_epi8(_mm512_loadu_si512(P), swap);
}

// K's two halves in every lane.
ZEPHSE_CRC_TARGET512 inline __m512i CrcConstant512(int Distance) {
  // The low half carries the distance plus 64 bits and the high half the plain distance, the same
  // layout as the 128-bit constants.
  const auto low = static_cast<long long>(PowerOfX(Distance + 64)), high = static_cast<long long>(PowerOfX(Distance));
  return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

ZEPHSE_CRC_TARGET512 inline __m512i CrcFold512(__m512i X, __m512i K) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(X, K, 0x01), _mm512_clmulepi64_epi128(X, K, 0x10));
}

// Size is at least 256.
ZEPHSE_CRC_TARGET512 Cardinal CrcFolded512(Cardinal Crc, const Byte* P, size_t Size) {
  static const __m512i k2048 = CrcConstant512(2048);
  static const __m512i k512 = CrcConstant512(512);
  static const __m128i k128 = _mm_set_epi64x(PowerOfX(128), PowerOfX(192));
  // The CRC lands in element 3, the top 32 bits of lane 0, where the first four message bytes are
  // after the load.
  const __m512i crc = _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<int>(Crc), 0, 0, 0);
  __m512i x0 = _mm512_xor_si512(CrcLoad512(P), crc);
  __m512i x1 = CrcLoad512(P + 64), x2 = CrcLoad512(P + 128), x3 = CrcLoad512(P + 192);
  P += 256, Size -= 256;
  // For 1000 bytes, 256 are loaded above and two passes take 512; of the 232 left, three 64-byte
  // steps below take 192, and 40 go to CrcFoldedTail.
  for (; Size >= 256; P += 256, Size -= 256) {
    x0 = _mm512_xor_si512(CrcFold512(x0, k2048), CrcLoad512(P));
    x1 = _mm512_xor_si512(CrcFold512(x1, k2048), CrcLoad512(P + 64));
    x2 = _mm512_xor_si512(CrcFold512(x2, k2048), CrcLoad512(P + 128));
    x3 = _mm512_xor_si512(CrcFold512(x3, k2048), CrcLoad512(P + 192));
  }
  // Neighbouring registers are 64 bytes apart in the message, hence the 512-bit constant here and
  // again for the remaining 64-byte blocks.
  x1 = _mm512_xor_si512(CrcFold512(x0, k512), x1);
  x2 = _mm512_xor_si512(CrcFold512(x1, k512), x2);
  x3 = _mm512_xor_si512(CrcFold512(x2, k512), x3);
  for (; Size >= 64; P += 64, Size -= 64) x3 = _mm512_xor_si512(CrcFold512(x3, k512), CrcLoad512(P));
  alignas(64) __m128i lanes[4];
  // Lane 0 is stored first and holds the earliest bytes, so the loop below folds from lanes[0]
  // towards lanes[3], 128 bits at a time.
  _mm512_store_si512(lanes, x3);
  __m128i y = lanes[0];
  for (int i = 1; i < 4; ++i) y = _mm_xor_si128(CrcFold(y, k128), lanes[i]);
  return CrcFoldedTail(y, P, Size);
}

// Includes HasClmul because CrcFolded512 ends in the 128-bit functions.
bool HasClmul512() {
  static const bool has = HasClmul() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("vpclmulqdq");
  return has;
}
#endif
}  // namespace

// The returned address stays the same for the whole run, and Update relies on that to recognize
// the built-in table by pointer. A copy with equal contents gives the same CRC through the
// byte-wise path.
const Cardinal* TZCLHashCRC32::DefaultTable() {
  static const auto table = [] {
    std::array<Cardinal, 256> t{};
    for (Cardinal i = 0; i < 256; ++i) {
      Cardinal r = i << 24;
      // Entry 1 starts as 0x01000000, reaches 0x80000000 after seven shifts, and the eighth drops
      // that bit and leaves 0x04C11DB7.
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  return table.data();
}

// Overwrites State without looking at it, so a state still in use has to be finalized first, as
// Reset does.
void TZCLHashCRC32::Initialize(TZCLHashState& State, Cardinal InitialValue, const Cardinal* Table) {
  State = reinterpret_cast<TZCLHashState>(new TCrcState{InitialValue, Table ? Table : DefaultTable()});
}

// How the data is cut into calls does not matter here, unlike with lookup3, and a size of 0 or
// less changes nothing. With the built-in table, 256 bytes are enough for the widest path, so full
// blocks from HashStreamBlocks can use it too.
void TZCLHashCRC32::Update(TZCLHashState& State, const void* Data, Integer Size) {
  auto* s = reinterpret_cast<TCrcState*>(State);
  if (Size <= 0) return;
  const Byte* p = static_cast<const Byte*>(Data);
  const auto size = static_cast<size_t>(Size);
  // A caller's own table may be any polynomial: only the built-in one has the fast paths.
  if (s->Table != DefaultTable()) s->Crc = CrcBytes(s->Crc, p, size, s->Table);
#ifdef ZEPHSE_CRC_CLMUL
  else if (size >= 256 && HasClmul512())
    s->Crc = CrcFolded512(s->Crc, p, size);
  else if (size >= 128 && HasClmul())
    s->Crc = CrcFolded(s->Crc, p, size);
#endif
  else
    s->Crc = CrcSliced(s->Crc, p, size);
}

// The value is copied out before the state object is deleted. State becomes 0 and must not be
// updated again before another Initialize.
Variant TZCLHashCRC32::Finalize(TZCLHashState& State) {
  auto* s = reinterpret_cast<TCrcState*>(State);
  const Cardinal crc = s->Crc;
  delete s;
  State = 0;
  // Widened to 64 bits so that a CRC above 0x7FFFFFFF does not turn negative.
  return Variant(static_cast<long long>(crc));
}

// MD5 (RFC 1321) -------------------------------------------------------------------------------

namespace {
// Buffer starts uninitialized; only its first Length % 64 bytes mean anything, the part of the
// message that does not yet fill a block.
struct TMd5State {
  Cardinal H[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  UInt64 Length = 0;  // bytes fed so far
  Byte Buffer[64];
};

// Each step's chain runs through b: the message word, the constant and a are summed off it.
template <int S>
inline Cardinal Md5F(Cardinal a, Cardinal b, Cardinal c, Cardinal d, Cardinal mk) {
  // Picks c's bit where b has a 1 and d's bit where it has a 0, with one operation less than (b &
  // c) | (~b & d).
  return std::rotl(a + mk + (d ^ (b & (c ^ d))), S) + b;
}
// (b & d) | (c & ~d) has no bits in common: the two halves are added, and c & ~d before b is ready.
template <int S>
inline Cardinal Md5G(Cardinal a, Cardinal b, Cardinal c, Cardinal d, Cardinal mk) {
  a += mk + (c & ~d);
  return std::rotl(a + (b & d), S) + b;
}
template <int S>
inline Cardinal Md5H(Cardinal a, Cardinal b, Cardinal c, Cardinal d, Cardinal mk) {
  // c ^ d is grouped on its own because b is the value the step before has just produced; the
  // group can be computed while b is still pending.
  return std::rotl(a + mk + (b ^ (c ^ d)), S) + b;
}
template <int S>
inline Cardinal Md5I(Cardinal a, Cardinal b, Cardinal c, Cardinal d, Cardinal mk) {
  return std::rotl(a + mk + (c ^ (b | ~d)), S) + b;
}

// One constant per step, in step order: Md5Blocks uses k[0] to k[63] one after another.
constexpr Cardinal KMd5Constants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// Read through a pointer the compiler cannot see through: with the constants as immediates clang
// moves each one after the round function, one more add on every step's chain.
const Cardinal* volatile Md5Constants = KMd5Constants;

// Runs Count whole 64-byte blocks through the four chaining words; with a Count of 0 they stay as
// they are. Instead of moving the words around after each step, the calls rotate the argument
// order, so each step overwrites just one variable.
void Md5Blocks(Cardinal* H, const Byte* p, size_t Count) {
  const Cardinal* k = Md5Constants;
  Cardinal a = H[0], b = H[1], c = H[2], d = H[3];
  for (; Count > 0; --Count, p += 64) {
    const Cardinal x0 = Le32(p), x1 = Le32(p + 4), x2 = Le32(p + 8), x3 = Le32(p + 12), x4 = Le32(p + 16),
                   x5 = Le32(p + 20), x6 = Le32(p + 24), x7 = Le32(p + 28), x8 = Le32(p + 32), x9 = Le32(p + 36),
                   x10 = Le32(p + 40), x11 = Le32(p + 44), x12 = Le32(p + 48), x13 = Le32(p + 52), x14 = Le32(p + 56),
                   x15 = Le32(p + 60);
    // The values from before the block are added back after its 64 steps, so they have to be kept.
    const Cardinal a0 = a, b0 = b, c0 = c, d0 = d;
    // The first round takes the message words in order, x0 to x15.
    a = Md5F<7>(a, b, c, d, x0 + k[0]);
    d = Md5F<12>(d, a, b, c, x1 + k[1]);
    c = Md5F<17>(c, d, a, b, x2 + k[2]);
    b = Md5F<22>(b, c, d, a, x3 + k[3]);
    a = Md5F<7>(a, b, c, d, x4 + k[4]);
    d = Md5F<12>(d, a, b, c, x5 + k[5]);
    c = Md5F<17>(c, d, a, b, x6 + k[6]);
    b = Md5F<22>(b, c, d, a, x7 + k[7]);
    a = Md5F<7>(a, b, c, d, x8 + k[8]);
    d = Md5F<12>(d, a, b, c, x9 + k[9]);
    c = Md5F<17>(c, d, a, b, x10 + k[10]);
    b = Md5F<22>(b, c, d, a, x11 + k[11]);
    a = Md5F<7>(a, b, c, d, x12 + k[12]);
    d = Md5F<12>(d, a, b, c, x13 + k[13]);
    c = Md5F<17>(c, d, a, b, x14 + k[14]);
    b = Md5F<22>(b, c, d, a, x15 + k[15]);
    // The second round starts at word 1 and goes on by 5 modulo 16: 1, 6, 11, 0, 5 and so on.
    a = Md5G<5>(a, b, c, d, x1 + k[16]);
    d = Md5G<9>(d, a, b, c, x6 + k[17]);
    c = Md5G<14>(c, d, a, b, x11 + k[18]);
    b = Md5G<20>(b, c, d, a, x0 + k[19]);
    a = Md5G<5>(a, b, c, d, x5 + k[20]);
    d = Md5G<9>(d, a, b, c, x10 + k[21]);
    c = Md5G<14>(c, d, a, b, x15 + k[22]);
    b = Md5G<20>(b, c, d, a, x4 + k[23]);
    a = Md5G<5>(a, b, c, d, x9 + k[24]);
    d = Md5G<9>(d, a, b, c, x14 + k[25]);
    c = Md5G<14>(c, d, a, b, x3 + k[26]);
    b = Md5G<20>(b, c, d, a, x8 + k[27]);
    a = Md5G<5>(a, b, c, d, x13 + k[28]);
    d = Md5G<9>(d, a, b, c, x2 + k[29]);
    c = Md5G<14>(c, d, a, b, x7 + k[30]);
    b = Md5G<20>(b, c, d, a, x12 + k[31]);
    // The third round starts at word 5 and goes on by 3 modulo 16: 5, 8, 11, 14, 1.
    a = Md5H<4>(a, b, c, d, x5 + k[32]);
    d = Md5H<11>(d, a, b, c, x8 + k[33]);
    c = Md5H<16>(c, d, a, b, x11 + k[34]);
    b = Md5H<23>(b, c, d, a, x14 + k[35]);
    a = Md5H<4>(a, b, c, d, x1 + k[36]);
    d = Md5H<11>(d, a, b, c, x4 + k[37]);
    c = Md5H<16>(c, d, a, b, x7 + k[38]);
    b = Md5H<23>(b, c, d, a, x10 + k[39]);
    a = Md5H<4>(a, b, c, d, x13 + k[40]);
    d = Md5H<11>(d, a, b, c, x0 + k[41]);
    c = Md5H<16>(c, d, a, b, x3 + k[42]);
    b = Md5H<23>(b, c, d, a, x6 + k[43]);
    a = Md5H<4>(a, b, c, d, x9 + k[44]);
    d = Md5H<11>(d, a, b, c, x12 + k[45]);
    c = Md5H<16>(c, d, a, b, x15 + k[46]);
    b = Md5H<23>(b, c, d, a, x2 + k[47]);
    // The fourth round starts at word 0 and goes on by 7 modulo 16: 0, 7, 14, 5.
    a = Md5I<6>(a, b, c, d, x0 + k[48]);
    d = Md5I<10>(d, a, b, c, x7 + k[49]);
    c = Md5I<15>(c, d, a, b, x14 + k[50]);
    b = Md5I<21>(b, c, d, a, x5 + k[51]);
    a = Md5I<6>(a, b, c, d, x12 + k[52]);
    d = Md5I<10>(d, a, b, c, x3 + k[53]);
    c = Md5I<15>(c, d, a, b, x10 + k[54]);
    b = Md5I<21>(b, c, d, a, x1 + k[55]);
    a = Md5I<6>(a, b, c, d, x8 + k[56]);
    d = Md5I<10>(d, a, b, c, x15 + k[57]);
    c = Md5I<15>(c, d, a, b, x6 + k[58]);
    b = Md5I<21>(b, c, d, a, x13 + k[59]);
    a = Md5I<6>(a, b, c, d, x4 + k[60]);
    d = Md5I<10>(d, a, b, c, x11 + k[61]);
    c = Md5I<15>(c, d, a, b, x2 + k[62]);
    b = Md5I<21>(b, c, d, a, x9 + k[63]);
    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  H[0] = a;
  H[1] = b;
  H[2] = c;
  H[3] = d;
}
}  // namespace

void TZCLHashMD5::Initialize(TZCLHashState& State) { State = reinterpret_cast<TZCLHashState>(new TMd5State); }

// Fills up a partly filled buffer first, then hashes whole blocks straight from Data, then keeps
// the rest. With 10 bytes buffered and 100 coming in, 54 complete the block and 46 stay in the
// buffer.
void TZCLHashMD5::Update(TZCLHashState& State, const void* Data, Integer Size) {
  if (Size <= 0) return;
  auto* s = reinterpret_cast<TMd5State*>(State);
  const Byte* p = static_cast<const Byte*>(Data);
  auto n = static_cast<size_t>(Size);
  // Has to be read before Length grows, since the fill level of the buffer is derived from it.
  const auto used = static_cast<size_t>(s->Length % 64);
  s->Length += n;
  if (used > 0) {
    const size_t take = std::min(64 - used, n);
    std::memcpy(s->Buffer + used, p, take);
    p += take;
    n -= take;
    // The buffer is still not full, so nothing can be hashed yet and all the input has been taken.
    if (used + take < 64) return;
    Md5Blocks(s->H, s->Buffer, 1);
  }
  Md5Blocks(s->H, p, n / 64);
  // n & ~63 is the number of bytes the whole blocks took, so the copy starts right behind them.
  std::memcpy(s->Buffer, p + (n & ~size_t(63)), n % 64);
}

// Appends 0x80, zeros up to byte 56 of a block and the message length, hashes what that gives,
// writes the digest and frees the state.
void TZCLHashMD5::FinalizeToBytes(TZCLHashState& State, TBytes& Bytes) {
  auto* s = reinterpret_cast<TMd5State*>(State);
  auto used = static_cast<size_t>(s->Length % 64);
  // There is room for this byte, as a full buffer is hashed at once and at most 63 bytes are
  // waiting.
  s->Buffer[used++] = 0x80;
  // The length needs bytes 56 to 63. With 55 bytes waiting, used is now 56 and everything fits;
  // with 56 it is 57, and the length moves to a block of its own.
  if (used > 56) {
    std::memset(s->Buffer + used, 0, 64 - used);
    Md5Blocks(s->H, s->Buffer, 1);
    used = 0;
  }
  std::memset(s->Buffer + used, 0, 56 - used);
  // The length counts the message only, in bits and modulo 2^64, and is stored low byte first.
  const UInt64 bits = s->Length * 8;
  for (int i = 0; i < 8; ++i) s->Buffer[56 + i] = static_cast<Byte>(bits >> (8 * i));
  Md5Blocks(s->H, s->Buffer, 1);
  Bytes.resize(16);
  // Each word is written low byte first, the order in which MD5 digests are given.
  for (int i = 0; i < 16; ++i) Bytes[i] = static_cast<Byte>(s->H[i / 4] >> (8 * (i % 4)));
  delete s;
  State = 0;
}

// The copy of 16 bytes relies on FinalizeToBytes resizing its result to exactly that.
void TZCLHashMD5::Finalize(TZCLHashState& State, std::array<Byte, 16>& Digest) {
  TBytes bytes;
  FinalizeToBytes(State, bytes);
  std::copy_n(bytes.begin(), 16, Digest.begin());
}

Variant TZCLHashMD5::Finalize(TZCLHashState& State) {
  TBytes bytes;
  FinalizeToBytes(State, bytes);
  return Variant(TZCLHexcode::Encode(bytes.data(), static_cast<Integer>(bytes.size())));
}

// ELF -----------------------------------------------------------------------------------------

namespace {
// Map is applied to each code unit just before it is added, which lets ElfHash fold case without
// building a second string.
template <class TMap>
Cardinal ElfHashOf(const Char* Data, Integer Length, TMap Map) {
  Cardinal h = 0;
  for (Integer i = 0; i < Length; ++i) {
    h = (h << 4) + Map(Data[i]);
    // The top four bits are xored into bits 4 to 7 and then cleared, so h is below 2^28 before
    // each shift by 4. Short input does not get that far: u"ab" gives 0x61, then 0x610 + 0x62 =
    // 0x672.
    const Cardinal g = h & 0xF0000000u;
    h ^= g >> 24;
    h &= ~g;
  }
  return h;
}
}  // namespace

Cardinal ElfHash(const Char* Data, Integer Length, bool IgnoreCase) {
  auto same = [](Char C) { return C; };
  // A length of 0 or less gives 0 and has to leave here, since the cast to size_t below would turn
  // a negative one into a huge size.
  if (!IgnoreCase || Length <= 0) return ElfHashOf(Data, Length, same);
  const StringView text(Data, static_cast<size_t>(Length));
  // Most names are ASCII: upper-cased as they are hashed, without a copy.
  if (AnsiCaseMapsAsAscii(text))
    return ElfHashOf(Data, Length, [](Char C) { return C >= u'a' && C <= u'z' ? static_cast<Char>(C - 32) : C; });
  // Other text is upper-cased into a copy, and the length hashed is that of the copy, not the
  // caller's.
  const String upper = zcUpperCase(text);
  return ElfHashOf(upper.data(), static_cast<Integer>(upper.size()), same);
}

Cardinal ElfHash(StringView Text, bool IgnoreCase) {
  return ElfHash(Text.data(), static_cast<Integer>(Text.size()), IgnoreCase);
}
