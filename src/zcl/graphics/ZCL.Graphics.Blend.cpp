/*
 * Blends pictures of equal size mode by mode, blurs pixels with a stack blur and keeps the alpha
 * mask of a skin frame. A table blend picks a 256 by 256 lookup table, then Blend hands the pixels
 * to a chunk procedure, whole or split over threads; procedure, alpha and table reach the workers
 * through globals guarded by BlendLock. SetRadius fetches a blur core from a cache or the factory,
 * and Apply runs that core in place over the pixels. For masks, PrepareMask must run before
 * ApplyMask, which scales the pixels by the stored alpha bytes.
 */
#include "zcl/graphics/ZCL.Graphics.Blend.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"

namespace {

// ---- blend modes --------------------------------------------------------------------------------

using TModeTable = Byte[256][256];

// One table of 65536 bytes per mode, built when a table blend first uses the mode and kept until
// Finalize.
TModeTable* GModeTables[BlendModeCount] = {};
const TModeTable* GSelectedTable = nullptr;
Byte GAlpha = 255;
Integer GLastChunkCount = 0;
std::vector<TZCLSoftwareImplBlendMode::TChunk>* GChunks = nullptr;
TZCLSoftwareImplBlendMode::TChunkProc GChunkProc = nullptr;

// The lock has to be re-entrant: BlendTable holds it while Blend takes it again on the same
// thread. It is not deleted, so it stays valid during static destruction.
TZCLCriticalSection& BlendLock() {
  static TZCLCriticalSection* lock = new TZCLCriticalSection(nullptr, u"Blend");
  return *lock;
}

// S is the source channel and D the destination channel. Results may leave 0..255, and ModeTable
// clamps them: adding 200 and 100 gives 300, stored as 255, and 50 less 100 is stored as 0. The
// shift divides by 256, so 255 multiplied by 255 gives 254.
Integer ModeFormula(TZCLBlendMode Mode, Integer S, Integer D) {
  switch (Mode) {
    case bmMultiply:
      return (S * D) >> 8;
    case bmScreen:
      return 255 - (((255 - S) * (255 - D)) >> 8);
    case bmOverlay:
      return D < 128 ? (2 * S * D) >> 8 : 255 - ((2 * (255 - S) * (255 - D)) >> 8);
    case bmAddition:
      return S + D;
    case bmSubstract:
      return D - S;
    case bmDifference:
      return std::abs(S - D);
    case bmDivide:
      // The + 1 keeps the divisor above zero for S = 0 and makes S = 255 return D unchanged.
      return MulDiv(256, D, S + 1);
    case bmLighten:
      return std::max(S, D);
    case bmDarken:
      return std::min(S, D);
    default:
      return D;
  }
}

// Callers must hold BlendLock, since the table is built and stored without further protection. The
// first index is the source value, the second the destination value.
const TModeTable* ModeTable(TZCLBlendMode Mode) {
  if (GModeTables[Mode] == nullptr) {
    auto* table = new TModeTable[1];
    for (Integer s = 0; s < 256; ++s)
      for (Integer d = 0; d < 256; ++d) (*table)[s][d] = Byte(std::clamp(ModeFormula(Mode, s, d), 0, 255));
    GModeTables[Mode] = table;
  }
  return GModeTables[Mode];
}

// Source colours are premultiplied by alpha while the mode table is given plain ones, so a partly
// transparent pixel is unpremultiplied, mixed and premultiplied again. The last step blends the
// mixed pixel into the destination with the overall alpha.
void TableChunk(TZCLSoftwareImplBlendMode::TChunk& Chunk) {
  const TModeTable& mode = *GSelectedTable;
  const TZCLByteTable& pm = TZCLColors::PremultiplyTable();
  const TZCLByteTable& um = TZCLColors::UnpremultiplyTable();
  const Byte alpha = GAlpha;
  for (Integer i = 0; i < Chunk.Count; ++i) {
    TZCLPixel32 s = Chunk.Source[i];
    TZCLPixel32& d = Chunk.Dest[i];
    if (s.A == 0) continue;
    const bool partial = s.A < 255;
    if (partial) {
      s.B = um[s.B][s.A];
      s.G = um[s.G][s.A];
      s.R = um[s.R][s.A];
    }
    TZCLPixel32 r = s;
    // Over an opaque destination the mode result counts in full; over a fully transparent one r
    // stays the source colour, because there is nothing to mix with.
    if (d.A == 255) {
      r.B = mode[s.B][d.B];
      r.G = mode[s.G][d.G];
      r.R = mode[s.R][d.R];
    } else if (d.A != 0) {
      // The destination's alpha decides how much of the mode result shows. With d.A = 128, a
      // source value of 200 and a mode result of 100, the sum is about 200 * 127 / 255 + 100 * 128
      // / 255, or 150. The minimum stops a sum above 255 from wrapping round in the byte.
      const Byte inv = Byte(255 - d.A);
      r.B = Byte(std::min(255, pm[s.B][inv] + pm[mode[s.B][d.B]][d.A]));
      r.G = Byte(std::min(255, pm[s.G][inv] + pm[mode[s.G][d.G]][d.A]));
      r.R = Byte(std::min(255, pm[s.R][inv] + pm[mode[s.R][d.R]][d.A]));
    }
    if (partial) {
      r.B = pm[r.B][s.A];
      r.G = pm[r.G][s.A];
      r.R = pm[r.R][s.A];
    }
    TZCLColors::AlphaBlendPixel(d, r, alpha);
  }
}

// The source serves as a stencil: its alpha, scaled by the overall alpha, sets how far each
// destination pixel moves towards its own grey, and its colours are not read. An overall alpha of
// 128 with a source alpha of 128 gives a strength of about 64.
void GrayscaleChunk(TZCLSoftwareImplBlendMode::TChunk& Chunk) {
  const TZCLByteTable& pm = TZCLColors::PremultiplyTable();
  const Byte alpha = GAlpha;
  for (Integer i = 0; i < Chunk.Count; ++i) {
    TZCLPixel32& d = Chunk.Dest[i];
    TZCLPixel32 gray = d;
    TZCLColors::GrayscalePixel(gray);
    TZCLColors::AlphaBlendPixel(d, gray, pm[alpha][Chunk.Source[i].A]);
  }
}

// The thread runner passes a bare item pointer, so the procedure to call comes from GChunkProc,
// which must not change until the last chunk is done.
void RunChunk(void* Item) { GChunkProc(*static_cast<TZCLSoftwareImplBlendMode::TChunk*>(Item)); }

void BlendNormal(TZCLDib* Dest, TZCLDib* Source, Byte Alpha) {
  Source->DrawBlendAt(Dest->GetCanvas(), TPoint(0, 0), Alpha);
}

void BlendGrayscale(TZCLDib* Dest, TZCLDib* Source, Byte Alpha) {
  TZCLSoftwareImplBlendMode::Blend(Dest, Source, GrayscaleChunk, Alpha);
}

template <TZCLBlendMode Mode>
void BlendTable(TZCLDib* Dest, TZCLDib* Source, Byte Alpha) {
  // Held from the choice of the table to the end of the blend; otherwise another thread could swap
  // GSelectedTable under running chunks.
  TZCLLockGuard guard(BlendLock());
  GSelectedTable = ModeTable(Mode);
  TZCLSoftwareImplBlendMode::Blend(Dest, Source, TableChunk, Alpha);
}

}  // namespace

// An entry left out would not fail to compile but leave a null pointer at the end.
const TZCLBlendFunction BlendFunctions[BlendModeCount] = {
    BlendNormal,
    BlendTable<bmMultiply>,
    BlendTable<bmScreen>,
    BlendTable<bmOverlay>,
    BlendTable<bmAddition>,
    BlendTable<bmSubstract>,
    BlendTable<bmDifference>,
    BlendTable<bmDivide>,
    BlendTable<bmLighten>,
    BlendTable<bmDarken>,
    BlendGrayscale,
};

void TZCLSoftwareImplBlendMode::Blend(TZCLDib* Dest, TZCLDib* Source, TChunkProc Proc, Byte Alpha) {
  // Both pictures are walked with the same index, so a difference in size could lead past the end
  // of the smaller one.
  if (Dest->GetWidth() != Source->GetWidth() || Dest->GetHeight() != Source->GetHeight())
    throw EInvalidOperation(u"Cannot blend DIBs with different sizes");
  TZCLLockGuard guard(BlendLock());
  GAlpha = Alpha;
  GChunkProc = Proc;
  const Integer total = Source->GetColorCount();
  if (total == 0) return;
  Source->BeginAccess();
  Dest->BeginAccess();
  if (total < MultithreadThreshold) {
    TChunk chunk{total, Source->GetColors(), Dest->GetColors()};
    GLastChunkCount = 1;
    Proc(chunk);
  } else {
    const Integer n = std::max(CPUCount(), 1);
    if (GChunks == nullptr) GChunks = new std::vector<TChunk>(size_t(n));
    const Integer run = total / n;
    std::vector<void*> items(static_cast<size_t>(n));
    for (Integer i = 0; i < n; ++i) {
      TChunk& c = (*GChunks)[size_t(i)];
      // The last chunk takes the remainder: 1000003 pixels on 4 processors make three chunks of
      // 250000 and one of 250003.
      c.Count = i == n - 1 ? total - run * (n - 1) : run;
      c.Source = Source->GetColors() + size_t(run) * size_t(i);
      c.Dest = Dest->GetColors() + size_t(run) * size_t(i);
      items[size_t(i)] = &c;
    }
    GLastChunkCount = n;
    TZCLMultithreadedOperation::Run(items.data(), n, RunChunk);
  }
  Dest->EndAccess();
}

// A blend of empty pictures leaves the former value.
Integer TZCLSoftwareImplBlendMode::LastChunkCount() { return GLastChunkCount; }

// Must not run during a blend, as it takes no lock. The pointers are cleared so that a later blend
// builds its tables and chunk list anew.
void TZCLSoftwareImplBlendMode::Finalize() {
  for (auto*& t : GModeTables) {
    delete[] t;
    t = nullptr;
  }
  delete GChunks;
  GChunks = nullptr;
}

// ---- stack blur -----------------------------------------------------------------------------------

TZCLSoftwareImplStackBlur::TZCLSoftwareImplStackBlur(Integer ARadius) : FRadius(std::max(ARadius, 0)) {
  // The weights rise from 1 to r + 1 and fall back to 1, which adds up to (r + 1)^2: for a radius
  // of 2 they are 1, 2, 3, 2, 1 with the sum 9.
  FInverse = 1.0f / float((FRadius + 1) * (FRadius + 1));
}

namespace {

// The weighted sum T[x] of samples p (edges repeated) moves by running sums alone:
//   T[x + 1] = T[x] + D[x],  D[x] = (p[x + 1] + .. + p[x + r + 1]) - (p[x - r] + .. + p[x]),
//   D[x + 1] = D[x] + p[x + r + 2] - 2 p[x + 1] + p[x - r],
// three reads and a few additions per output, whatever the radius. The sums are exact integers, so
// any order of the same additions gives the same bytes.

// N lanes of sums, as wide as the processor the code is compiled for takes them at once.
template <int N>
struct TLanes;
template <>
struct TLanes<4> {
  using Sums = int32_t __attribute__((vector_size(16)));
  using Floats = float __attribute__((vector_size(16)));
  using Bytes = uint8_t __attribute__((vector_size(4)));
};
// Eight lanes hold two pixels: one from each of two neighbouring rows in the pass across, two of
// the same row in the vertical pass.
template <>
struct TLanes<8> {
  using Sums = int32_t __attribute__((vector_size(32)));
  using Floats = float __attribute__((vector_size(32)));
  using Bytes = uint8_t __attribute__((vector_size(8)));
};

// The added half keeps an exact quotient from falling below its integer through the rounding of
// Inverse. At radius 2 a flat area of 255 sums to 2295, and 2295.5 / 9 is about 255.06, cut to
// 255. This does not round to nearest: a sum of 17 gives 1.
[[gnu::always_inline]] inline Byte Quotient(int32_t Sum, float Inverse) {
  return Byte(int32_t((float(Sum) + 0.5f) * Inverse));
}

// (sum + 0.5) / (r + 1)^2 truncated, in the float steps of Quotient.
template <class TSums>
inline void Quotients(TSums& Sum, float Inverse) {
  using TFloats = typename TLanes<sizeof(TSums) / 4>::Floats;
  Sum = __builtin_convertvector((__builtin_convertvector(Sum, TFloats) + 0.5f) * Inverse, TSums);
}

// Bytes widened to sums and quotients narrowed to bytes. Vectors go by reference: a wide one by
// value would take another calling convention where the processor lacks the width, which the
// compilers warn of even where everything is inlined. The compilers' own conversions between
// bytes and sums go lane by lane, hence the instructions on x86-64. The wide forms are only called
// under BlurPictureAvx2, which inlines everything it calls.
#if defined(__x86_64__) && defined(__GNUC__)
inline void LoadLanes(TLanes<4>::Sums& Lanes, const void* P) {
  // Copies exactly four bytes, so P needs no alignment; interleaving with zero twice widens them
  // to 16 and then to 32 bits.
  int32_t v;
  std::memcpy(&v, P, 4);
  const __m128i zero = _mm_setzero_si128();
  Lanes = TLanes<4>::Sums(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero));
}

inline void StoreQuotients(void* P, TLanes<4>::Sums Sum, float Inverse) {
  Quotients(Sum, Inverse);
  const __m128i q = __m128i(Sum);
  const int32_t v = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), q));
  std::memcpy(P, &v, 4);
}

[[gnu::target("avx2")]] inline void LoadLanes(TLanes<8>::Sums& Lanes, const void* P) {
  Lanes = TLanes<8>::Sums(_mm256_cvtepu8_epi32(_mm_loadl_epi64(static_cast<const __m128i*>(P))));
}

[[gnu::target("avx2")]] inline void StoreQuotients(void* P, const TLanes<8>::Sums& Sum, float Inverse) {
  TLanes<8>::Sums quotients = Sum;
  Quotients(quotients, Inverse);
  const __m256i q = __m256i(quotients);
  // The pack works in each 128-bit half separately and leaves the eight words in quarters 0 and 2;
  // the permutation brings those two together in the low half.
  const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(q, q), 0x08);
  const __m128i low = _mm256_castsi256_si128(words);
  _mm_storel_epi64(static_cast<__m128i*>(P), _mm_packus_epi16(low, low));
}
#else
template <class TSums>
inline void LoadLanes(TSums& Lanes, const void* P) {
  typename TLanes<sizeof(TSums) / 4>::Bytes b;
  std::memcpy(&b, P, sizeof b);
  Lanes = __builtin_convertvector(b, TSums);
}

template <class TSums>
inline void StoreQuotients(void* P, const TSums& Sum, float Inverse) {
  TSums quotients = Sum;
  Quotients(quotients, Inverse);
  const auto b = __builtin_convertvector(quotients, typename TLanes<sizeof(TSums) / 4>::Bytes);
  std::memcpy(P, &b, sizeof b);
}
#endif

// N / 4 rows of Width pixels (one, or two side by side in the wider vectors), each from Sources[j]
// to Dests[j]. The lanes of a vector are the four channels of a pixel of each row. Padded takes
// Width + 2 R + 2 pixels of each row, interleaved: the row with R copies of its first pixel
// before it and R + 2 of its last after it, so the loop reads without clamping.
template <int N>
[[gnu::always_inline]] inline void BlurRows(const Byte* const* Sources, Byte* const* Dests, Integer Width, Integer R,
                                            float Inverse, uint32_t* Padded) {
  using Sums = typename TLanes<N>::Sums;
  constexpr Integer Rows = N / 4;
  for (Integer j = 0; j < Rows; ++j) {
    uint32_t first, last;
    std::memcpy(&first, Sources[j], 4);
    std::memcpy(&last, Sources[j] + size_t(Width - 1) * 4, 4);
    // With a radius of 1 the row a b c is laid out as a a b c c c c, which is Width + 2 R + 2 = 7
    // pixels.
    for (Integer k = 0; k < R; ++k) Padded[size_t(k * Rows + j)] = first;
    for (Integer k = R + Width; k < Width + 2 * R + 2; ++k) Padded[size_t(k * Rows + j)] = last;
  }
  uint32_t* middle = Padded + size_t(R * Rows);
  if constexpr (Rows == 1) {
    std::memcpy(middle, Sources[0], size_t(Width) * 4);
  } else {
    using TPixels = uint32_t __attribute__((vector_size(16)));
    // Four pixels of each row are woven at a time into a0 b0 a1 b1 and a2 b2 a3 b3; the second
    // loop does the up to three that remain.
    Integer k = 0;
    for (; k + 4 <= Width; k += 4) {
      TPixels a, b;
      std::memcpy(&a, Sources[0] + size_t(k) * 4, 16);
      std::memcpy(&b, Sources[1] + size_t(k) * 4, 16);
      const TPixels low = __builtin_shufflevector(a, b, 0, 4, 1, 5), high = __builtin_shufflevector(a, b, 2, 6, 3, 7);
      std::memcpy(middle + size_t(k) * 2, &low, 16);
      std::memcpy(middle + size_t(k) * 2 + 4, &high, 16);
    }
    for (; k < Width; ++k)
      for (Integer j = 0; j < 2; ++j) std::memcpy(middle + size_t(k) * 2 + size_t(j), Sources[j] + size_t(k) * 4, 4);
  }
  // Sums for x = 0. With R = 1 over a a b c the sum is 3 a + b and the delta b + c - 2 a, so the
  // next sum is a + 2 b + c, the weights 1, 2, 1 around b. The sample at R + 1 has no weight yet
  // and enters the delta alone.
  Sums sum = {}, delta = {};
  for (Integer i = -R; i <= R + 1; ++i) {
    Sums p;
    LoadLanes(p, Padded + size_t((R + i) * Rows));
    if (i <= R) sum += (R + 1 - std::abs(i)) * p;
    delta += i > 0 ? p : -p;
  }
  // For output x these lead to the samples x - R, x + 1 and x + R + 2.
  const uint32_t* behind = Padded;
  const uint32_t* next = Padded + size_t((R + 1) * Rows);
  const uint32_t* ahead = Padded + size_t((2 * R + 2) * Rows);
  for (Integer x = 0; x < Width; ++x) {
    Byte out[N];
    StoreQuotients(out, sum, Inverse);
    for (Integer j = 0; j < Rows; ++j) std::memcpy(Dests[j] + size_t(x) * 4, out + 4 * j, 4);
    // The sum has to move with the old delta before the delta takes in the new samples.
    sum += delta;
    Sums a, n, b;
    const size_t at = size_t(x * Rows);
    LoadLanes(a, ahead + at);
    LoadLanes(n, next + at);
    LoadLanes(b, behind + at);
    delta += a + b - n - n;
  }
}

// One output row of the vertical pass over Lanes bytes: the quotients of Sum go to Out, then Sum
// and Delta move one row down with the rows r + 2 ahead, 1 ahead and r behind the output row.
template <int N>
[[gnu::always_inline]] inline void BlurColumnsStep(Byte* __restrict Out, const Byte* __restrict Ahead,
                                                   const Byte* __restrict Next, const Byte* __restrict Behind,
                                                   int32_t* __restrict Sum, int32_t* __restrict Delta, Integer Lanes,
                                                   float Inverse) {
  using Sums = typename TLanes<N>::Sums;
  // Ahead, Next and Behind may name the same ring row at the picture's edges, which restrict
  // permits for memory that is only read; Out, Sum and Delta must not overlap each other or those
  // rows.
  Integer i = 0;
  for (; i + N <= Lanes; i += N) {
    Sums sum, delta;
    std::memcpy(&sum, Sum + i, sizeof sum);
    std::memcpy(&delta, Delta + i, sizeof delta);
    StoreQuotients(Out + i, sum, Inverse);
    sum += delta;
    Sums a, n, b;
    LoadLanes(a, Ahead + i);
    LoadLanes(n, Next + i);
    LoadLanes(b, Behind + i);
    delta += a + b - n - n;
    std::memcpy(Sum + i, &sum, sizeof sum);
    std::memcpy(Delta + i, &delta, sizeof delta);
  }
  // With eight lanes to a vector an odd width leaves one pixel, four lanes, for this loop.
  for (; i < Lanes; ++i) {
    Out[i] = Quotient(Sum[i], Inverse);
    Sum[i] += Delta[i];
    Delta[i] += Ahead[i] + Behind[i] - 2 * Next[i];
  }
}

// Rows are blurred across as the vertical pass comes to need them, into a ring of 2 r + 4 rows
// (fewer when the picture has fewer): the picture is read once and written once, in place, and the
// ring and the vertical sums stay in the caches. Padded, Ring, Sum and Delta are scratch of the
// sizes Apply gives them.
template <int N>
struct TPictureBlur {
  // The rows follow one another directly, four bytes a pixel, with no gap between them.
  Byte* Pixels;
  Integer Width, Height, R;
  float Inverse;
  uint32_t* Padded;
  Byte* Ring;
  // Output row y needs the blurred rows y - R to y + R + 2, which are 2 R + 3, and the pairwise
  // pass may already have written one more. A smaller ring would overwrite rows still to be read.
  Integer RingRows;
  int32_t* Sum;
  int32_t* Delta;
  Integer Blurred = 0;  // rows blurred across so far

  size_t RowBytes() const { return size_t(Width) * 4; }
  // Row Y of the ring, the edge rows standing for those beyond.
  Byte* Row(Integer Y) const { return Ring + size_t(std::clamp(Y, 0, Height - 1) % RingRows) * RowBytes(); }

  // Rows go across N / 4 at a time, so up to one row beyond Y.
  [[gnu::always_inline]] void BlurRowsTo(Integer Y) {
    for (Y = std::min(Y, Height - 1); Blurred <= Y;) {
      const Byte* source = Pixels + size_t(Blurred) * RowBytes();
      Byte* dest = Row(Blurred);
      // The last row of an odd height has no partner and goes through the four-lane form.
      if (N == 8 && Blurred + 1 < Height) {
        const Byte* sources[] = {source, source + RowBytes()};
        Byte* dests[] = {dest, Row(Blurred + 1)};
        BlurRows<N>(sources, dests, Width, R, Inverse, Padded);
        Blurred += 2;
      } else {
        BlurRows<4>(&source, &dest, Width, R, Inverse, Padded);
        Blurred += 1;
      }
    }
  }

  [[gnu::always_inline]] void Run() {
    const Integer lanes = 4 * Width;
    // The starting sums read rows up to R + 1, so these have to be in the ring first.
    BlurRowsTo(R + 1);
    std::fill(Sum, Sum + lanes, 0);
    std::fill(Delta, Delta + lanes, 0);
    for (Integer i = -R; i <= R + 1; ++i) {
      const Byte* p = Row(i);
      // For R = 1 the rows -1, 0, 1, 2 get the weights 1, 2, 1, 0 and the signs -, -, +, +; the
      // last row counts in Delta alone, as in BlurRows.
      const int32_t weight = i <= R ? R + 1 - std::abs(i) : 0, sign = i > 0 ? 1 : -1;
      Integer k = 0;
      for (; k + N <= lanes; k += N) {
        typename TLanes<N>::Sums v, sum, delta;
        LoadLanes(v, p + k);
        std::memcpy(&sum, Sum + k, sizeof sum);
        std::memcpy(&delta, Delta + k, sizeof delta);
        sum += weight * v;
        delta += sign * v;
        std::memcpy(Sum + k, &sum, sizeof sum);
        std::memcpy(Delta + k, &delta, sizeof delta);
      }
      for (; k < lanes; ++k) {
        Sum[k] += weight * p[k];
        Delta[k] += sign * p[k];
      }
    }
    for (Integer y = 0; y < Height; ++y) {
      // The picture's rows blurred across here lie below row y, none of them written yet. Past the
      // last row the step's sums are never used.
      BlurRowsTo(y + R + 2);
      BlurColumnsStep<N>(Pixels + size_t(y) * RowBytes(), Row(y + R + 2), Row(y + 1), Row(y - R), Sum, Delta, lanes,
                         Inverse);
    }
  }
};

[[gnu::flatten]] void BlurPicturePlain(Byte* Pixels, Integer Width, Integer Height, Integer R, float Inverse,
                                       uint32_t* Padded, Byte* Ring, Integer RingRows, int32_t* Sum, int32_t* Delta) {
  TPictureBlur<4>{Pixels, Width, Height, R, Inverse, Padded, Ring, RingRows, Sum, Delta}.Run();
}

// When false, the four-lane form runs even on a processor with AVX2. The flag changes speed, not
// results, because both forms do the same exact sums and the same float steps.
std::atomic<bool> GWidestVectors{true};

#if defined(__x86_64__) && defined(__GNUC__)
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

[[gnu::flatten, gnu::target("avx2")]] void BlurPictureAvx2(Byte* Pixels, Integer Width, Integer Height, Integer R,
                                                           float Inverse, uint32_t* Padded, Byte* Ring,
                                                           Integer RingRows, int32_t* Sum, int32_t* Delta) {
  TPictureBlur<8>{Pixels, Width, Height, R, Inverse, Padded, Ring, RingRows, Sum, Delta}.Run();
}
#endif

}  // namespace

void TZCLSoftwareImplStackBlur::Apply(TZCLPixel32* Pixels, Integer Width, Integer Height) {
  // A width of 0 must not reach BlurRows, which reads the first and the last pixel of a row before
  // anything else.
  if (FRadius <= 0 || Pixels == nullptr || Width <= 0 || Height <= 0) return;
  const Integer ringRows = std::min(Height, 2 * FRadius + 4);
  // The scratch is made per call, so a core keeps no state between pictures and can be shared by
  // filters through the cache. A picture of 100 by 50 with radius 8 takes (100 + 18) * 2 = 236
  // padded pixels, 20 ring rows of 400 bytes and 800 sums, half of them for Delta.
  std::vector<uint32_t> padded(size_t(Width + 2 * FRadius + 2) * 2);
  std::vector<Byte> ring(size_t(ringRows) * size_t(Width) * 4);
  std::vector<int32_t> sums(size_t(Width) * 8);
  auto* bytes = reinterpret_cast<Byte*>(Pixels);
  auto* blur = BlurPicturePlain;
#if defined(__x86_64__) && defined(__GNUC__)
  if (HasAvx2() && GWidestVectors.load(std::memory_order_relaxed)) blur = BlurPictureAvx2;
#endif
  blur(bytes, Width, Height, FRadius, FInverse, padded.data(), ring.data(), ringRows, sums.data(),
       sums.data() + size_t(Width) * 4);
}

namespace {
// Both are used without a lock, so calls of SetRadius, SetCoreFactory and Finalize must not
// overlap between threads.
TZCLBlurFilterCoreFactory* GCoreFactory = nullptr;
TZCLValueCacheManager<Integer, IPtr<IZCLBlurFilterCore>>* GCoreCache = nullptr;
}  // namespace

void TZCLSoftwareImplStackBlur::SetWidestVectors(bool Allowed) { GWidestVectors.store(Allowed); }

void TZCLSoftwareImplStackBlur::Register() {
  TZCLBlurFilter::SetCoreFactory(
      [](Integer Radius) { return IPtr<IZCLBlurFilterCore>(Create<TZCLSoftwareImplStackBlur>(Radius)); });
}

void TZCLBlurFilter::SetCoreFactory(TZCLBlurFilterCoreFactory Factory) {
  // Cores already cached or held by filters are not replaced; the new factory serves radii that
  // the cache does not hold.
  delete GCoreFactory;
  GCoreFactory = new TZCLBlurFilterCoreFactory(std::move(Factory));
}

// Filters that still hold a core keep it through their own reference. A later change of radius
// registers the stack blur again and starts a new cache.
void TZCLBlurFilter::Finalize() {
  FreeAndNil(GCoreCache);
  delete GCoreFactory;
  GCoreFactory = nullptr;
}

void TZCLBlurFilter::SetRadius(Integer Value) {
  Value = std::clamp(Value, 0, 32);
  if (Value == FRadius) return;
  FRadius = Value;
  // Cleared first, so that a factory that raises leaves a filter whose Apply does nothing instead
  // of one that blurs with the old radius.
  FCore = nullptr;
  FCoreRadius = 0;
  if (GCoreFactory == nullptr) TZCLSoftwareImplStackBlur::Register();
  if (GCoreCache == nullptr) GCoreCache = new TZCLValueCacheManager<Integer, IPtr<IZCLBlurFilterCore>>(8);
  IPtr<IZCLBlurFilterCore> core;
  if (!GCoreCache->TryGetValue(Value, core)) {
    core = (*GCoreFactory)(Value);
    GCoreCache->Add(Value, core);
  }
  FCore = core;
  // Taken from the core rather than from Value. A value above 0 thus also tells Apply and
  // ApplyPixels that FCore is set.
  FCoreRadius = core ? core->GetRadius() : 0;
}

void TZCLBlurFilter::Apply(TZCLDib* Dib) {
  if (FCoreRadius <= 0 || Dib == nullptr || Dib->Empty()) return;
  Dib->BeginAccess();
  FCore->Apply(Dib->GetColors(), Dib->GetWidth(), Dib->GetHeight());
  Dib->EndAccess();
}

void TZCLBlurFilter::ApplyPixels(TZCLPixel32* Pixels, Integer Width, Integer Height) {
  if (FCoreRadius > 0) FCore->Apply(Pixels, Width, Height);
}

// ---- TZCLDibEx ---------------------------------------------------------------------------------

bool TZCLDibEx::UpdateSize(const TRect& R) {
  // Only the size counts: a rectangle that merely moved does not cause a resize.
  if (GetWidth() != R.Width() || GetHeight() != R.Height()) {
    ResizeRect(R);
    FDirty = true;
    return true;
  }
  if (FDirty) Reset();
  return FDirty;
}

void TZCLDibEx::FreeMask() {
  delete[] FMask;
  FMask = nullptr;
  FMaskCapacity = 0;
}

// A state above StateOpaque is judged by its top byte, where 255 counts as opaque.
bool TZCLDibEx::IsOpaqueState() const {
  return FFrameState == StateOpaque || (FFrameState > StateOpaque && (FFrameState >> 24) == 255);
}

void TZCLDibEx::PrepareMask(Integer FrameIndex, Cardinal FrameState, const TDrawFrame& DrawFrame) {
  // The frame index alone identifies the mask, so a changed state or drawing under the same index
  // is taken up only after ResetMask.
  if ((FMask != nullptr || FFrameIsUniform) && FrameIndex == FFrameIndex) return;
  Reset();
  FFrameIndex = FrameIndex;
  FFrameState = FrameState;
  FOpaqueRun = TPoint(0, 0);
  // A frame that is opaque or transparent all over needs no mask bytes; ApplyMask then goes by the
  // state alone.
  if (IsOpaqueState() || FrameState == StateTransparent) {
    FreeMask();
    FFrameIsUniform = true;
    return;
  }
  FFrameIsUniform = false;
  if (Empty()) return;
  if (DrawFrame) DrawFrame(GetCanvas(), ClientRect());
  const Integer count = GetColorCount();
  // A buffer that is large enough is reused, so it may be longer than the picture.
  if (FMask == nullptr || FMaskCapacity < count) {
    FreeMask();
    FMask = new Byte[size_t(count)];
    FMaskCapacity = count;
  }
  BeginAccess();
  const TZCLPixel32* colors = GetColors();
  Integer bestStart = 0, bestEnd = 0, bestLength = 0, runStart = -1;
  for (Integer i = 0; i < count; ++i) {
    const Byte a = colors[i].A;
    FMask[i] = a;
    if (a == 255) {
      if (runStart < 0) runStart = i;
    } else if (runStart >= 0) {
      // A run is weighed when a pixel below 255 ends it. It is stored as the index before its
      // first pixel and the index of its last: opaque pixels 3 to 7 give 2 and 7, with length 5.
      if (i - runStart > bestLength) {
        bestLength = i - runStart;
        bestStart = runStart - 1;
        bestEnd = i - 1;
      }
      runStart = -1;
    }
  }
  // A run is kept when it covers a third of the picture, such as 30 of 90 pixels. (0, 0) can stand
  // for none, because a stored run has an end greater than its start.
  if (bestLength >= count / 3 && bestLength > 0)
    FOpaqueRun = TPoint(bestStart, bestEnd);
  else
    FOpaqueRun = TPoint(0, 0);
}

void TZCLDibEx::PrepareMask(TZCLSkinImage* Image, Integer FrameIndex) {
  // Repeats the test of the other overload, so that a prepared frame does not ask the image for
  // its state again.
  if ((FMask != nullptr || FFrameIsUniform) && FrameIndex == FFrameIndex) return;
  PrepareMask(FrameIndex, Image->GetFrameInfo(FrameIndex),
              [&](TCanvas* Canvas, const TRect& R) { Image->DoDraw(Canvas, R, FrameIndex, 255); });
}

void TZCLDibEx::ResetMask() {
  // Without mask bytes and with the uniform flag off, the next PrepareMask builds anew even for
  // the same frame.
  FreeMask();
  FFrameIndex = -1;
  FFrameState = 0;
  FFrameIsUniform = false;
  FOpaqueRun = TPoint(0, 0);
}

void TZCLDibEx::ApplyMask(const TRect* R) {
  // An opaque frame changes nothing; a transparent one resets the whole picture, whatever R says.
  if (FFrameIsUniform) {
    if (!IsOpaqueState()) Reset();
    return;
  }
  if (FMask == nullptr || Empty()) return;
  Integer first = 0, last = GetColorCount() - 1;
  if (R != nullptr) {
    const Integer a = CoordToIndex(R->Left, R->Top);
    // Right and Bottom are exclusive, hence the - 1.
    const Integer b = CoordToIndex(R->Right - 1, R->Bottom - 1);
    if (a > 0) first = a;
    if (b > 0) last = b;
  }
  const bool hasRun = FOpaqueRun.X != 0 || FOpaqueRun.Y != 0;
  const TZCLByteTable& pm = TZCLColors::PremultiplyTable();
  BeginAccess();
  TZCLPixel32* colors = GetColors();
  for (Integer i = first; i <= last; ++i) {
    if (hasRun && i > FOpaqueRun.X && i <= FOpaqueRun.Y) {
      // The loop's own increment then moves on to the first pixel after the run: with a run stored
      // as 2 and 7, index 3 jumps to 7 and goes on at 8. The skipped pixels have mask 255, which
      // would leave them unchanged anyway.
      i = FOpaqueRun.Y;
      continue;
    }
    // Mask and pixels share one index, so the picture must still have the size it had in
    // PrepareMask.
    const Byte m = FMask[i];
    if (m == 255) continue;
    TZCLPixel32& p = colors[i];
    if (m == 0) {
      p = {};
    } else {
      // The colours are premultiplied, so they shrink together with alpha: an alpha of 200 under a
      // mask of 128 becomes about 100.
      p.B = pm[p.B][m];
      p.G = pm[p.G][m];
      p.R = pm[p.R][m];
      p.A = pm[p.A][m];
    }
  }
  EndAccess();
}
