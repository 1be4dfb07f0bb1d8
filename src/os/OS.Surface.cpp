#include "os/OS.Surface.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "rtl/RTL.Exceptions.h"

namespace {
// A megabyte: smaller fills are written at once.
constexpr int64_t DeferredFillPixels = int64_t(1) << 18;
}  // namespace

// Negative sizes count as 0; beyond MaxSurfaceDimension raises before anything is allocated.
void TSurface::SetCheckedSize(Integer Width, Integer Height) {
  if (Width < 0) Width = 0;
  if (Height < 0) Height = 0;
  if (Width > MaxSurfaceDimension || Height > MaxSurfaceDimension)
    throw EOutOfMemory(u"Surface size %dx%d is too large", {Width, Height});
  FWidth = Width;
  FHeight = Height;
}

TSurface::TSurface(Integer Width, Integer Height, bool OweClear) {
  SetCheckedSize(Width, Height);
  FOwnsBits = true;
  if (FWidth > 0 && FHeight > 0) {
    // The clear is owed like any large fill: a copy over the whole surface makes it moot.
    const size_t count = static_cast<size_t>(FWidth) * FHeight;
    const bool deferClear = OweClear && int64_t(count) >= DeferredFillPixels;
    FBits = static_cast<uint32_t*>(deferClear ? std::malloc(count * 4) : std::calloc(count, 4));
    if (!FBits) throw EOutOfMemory(u"Not enough memory for a %dx%d surface", {FWidth, FHeight});
    if (deferClear) {
      FDeferred.push_back({TRect(0, 0, FWidth, FHeight), 0});
      FHasDeferred.store(true, std::memory_order_release);
    }
  }
  CreateCairo();
}

TSurface::TSurface(uint32_t* Bits, Integer Width, Integer Height) {
  SetCheckedSize(Width, Height);
  FBits = (FWidth > 0 && FHeight > 0) ? Bits : nullptr;
  FOwnsBits = false;
  CreateCairo();
}

void TSurface::CreateCairo() {
  if (FBits)
    FCairo = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(FBits), CAIRO_FORMAT_ARGB32, FWidth,
                                                 FHeight, FWidth * 4);
  else
    FCairo = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
  if (cairo_surface_status(FCairo) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(FCairo);
    FCairo = nullptr;
    if (FOwnsBits) std::free(FBits);
    FBits = nullptr;
    throw EOutOfMemory(u"Cannot create a %dx%d surface", {FWidth, FHeight});
  }
}

TSurface::~TSurface() {
  if (FCairo) {
    cairo_surface_finish(FCairo);
    cairo_surface_destroy(FCairo);
  }
  if (FOwnsBits) std::free(FBits);
}

void TSurface::BeginAccess() {
  if (FCairo) cairo_surface_flush(FCairo);
  WriteDeferred();
}

void TSurface::BeginFill() {
  if (FCairo) cairo_surface_flush(FCairo);
}

void TSurface::EndAccess() {
  if (FCairo) cairo_surface_mark_dirty(FCairo);
}

// ---- deferred fills ----------------------------------------------------------------------------

namespace {

// Whichever reader comes first writes the fills; readers may be on other threads.
std::mutex& DeferredLock() {
  static std::mutex lock;
  return lock;
}

constexpr size_t MaxDeferredFills = 16;

bool Contains(const TRect& Outer, const TRect& Inner) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}

}  // namespace

bool TSurface::DeferFill(const TRect& Box, uint32_t Pixel) {
  if (!FOwnsBits || !FBits || !FCairo || Box.Right <= Box.Left || Box.Bottom <= Box.Top) return false;
  if (int64_t(Box.Width()) * Box.Height() < DeferredFillPixels || !Contains(TRect(0, 0, FWidth, FHeight), Box))
    return false;
  // A context or pattern holding the surface would draw or read past the record.
  if (cairo_surface_get_reference_count(FCairo) != 1) return false;
  std::lock_guard<std::mutex> lock(DeferredLock());
  // Earlier fills keep only what the new one leaves uncovered, so the boxes stay disjoint.
  std::vector<TDeferredFill> next;
  next.reserve(FDeferred.size() + 4);
  CutDeferred(Box, next);
  if (next.size() >= MaxDeferredFills) return false;
  next.push_back({Box, Pixel});
  FDeferred.swap(next);
  FHasDeferred.store(true, std::memory_order_release);
  return true;
}

// Earlier fills keep only what Box leaves uncovered, so the boxes stay disjoint.
void TSurface::CutDeferred(const TRect& Box, std::vector<TDeferredFill>& Next) const {
  for (const TDeferredFill& f : FDeferred) {
    const TRect& b = f.Box;
    const TRect cut(std::max(b.Left, Box.Left), std::max(b.Top, Box.Top), std::min(b.Right, Box.Right),
                    std::min(b.Bottom, Box.Bottom));
    if (cut.Right <= cut.Left || cut.Bottom <= cut.Top) {
      Next.push_back(f);
      continue;
    }
    if (b.Top < cut.Top) Next.push_back({TRect(b.Left, b.Top, b.Right, cut.Top), f.Pixel});
    if (b.Left < cut.Left) Next.push_back({TRect(b.Left, cut.Top, cut.Left, cut.Bottom), f.Pixel});
    if (cut.Right < b.Right) Next.push_back({TRect(cut.Right, cut.Top, b.Right, cut.Bottom), f.Pixel});
    if (cut.Bottom < b.Bottom) Next.push_back({TRect(b.Left, cut.Bottom, b.Right, b.Bottom), f.Pixel});
  }
}

void TSurface::DiscardDeferred(const TRect& Box) {
  if (!FHasDeferred.load(std::memory_order_acquire) || Box.Right <= Box.Left || Box.Bottom <= Box.Top) return;
  std::lock_guard<std::mutex> lock(DeferredLock());
  std::vector<TDeferredFill> next;
  next.reserve(FDeferred.size() + 4);
  CutDeferred(Box, next);
  // Too many pieces: the fills stay owed and are written before the caller writes over them.
  if (next.size() > MaxDeferredFills) return;
  FDeferred.swap(next);
  FHasDeferred.store(!FDeferred.empty(), std::memory_order_release);
}

void TSurface::WriteDeferredFills() const {
  std::lock_guard<std::mutex> lock(DeferredLock());
  if (!FHasDeferred.load(std::memory_order_relaxed)) return;
  // Reached: the caller reads or draws on the pixels next, so they are written through the caches.
  for (const TDeferredFill& f : FDeferred)
    FillCachedPixelRows(FBits + size_t(f.Box.Top) * FWidth + f.Box.Left, size_t(FWidth), f.Box.Width(),
                        f.Box.Height(), f.Pixel);
  FDeferred.clear();
  FHasDeferred.store(false, std::memory_order_release);
}

std::vector<TSurface::TDeferredFill> TSurface::ShareDeferredFills(const TRect& Within) {
  BeginFill();
  std::vector<TDeferredFill> result;
  if (!FHasDeferred.load(std::memory_order_acquire)) return result;
  {
    std::lock_guard<std::mutex> lock(DeferredLock());
    bool inside = true;
    for (const TDeferredFill& f : FDeferred) inside = inside && Contains(Within, f.Box);
    if (inside) {
      result = FDeferred;
      return result;
    }
  }
  WriteDeferred();
  return result;
}

// ---- solid fills -------------------------------------------------------------------------------

namespace {

// Count pixels of one value. A pixel loop stores four bytes at a time; memset and memcpy store
// whole cache lines, so the run is seeded by the loop and grown by copying its own start (the
// copied block stays in the first-level cache).
void FillPixels(uint32_t* Dest, size_t Count, uint32_t Pixel) {
  constexpr size_t Seed = 16, Block = 1024;
  size_t done = std::min(Count, Seed);
  for (size_t i = 0; i < done; ++i) Dest[i] = Pixel;
  while (done < Count) {
    const size_t n = std::min({done, Count - done, Block});
    std::memcpy(Dest + done, Dest, n * 4);
    done += n;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

constexpr size_t StreamedFill = size_t(1) << 18;

// Count pixels of one value written past the caches: a fill larger than they hold would only
// read every line in first and push the rest out.
__attribute__((target("avx2"))) void StreamPixels(uint32_t* Dest, size_t Count, uint32_t Pixel) {
  size_t i = 0;
  for (; i < Count && (reinterpret_cast<uintptr_t>(Dest + i) & 31) != 0; ++i) Dest[i] = Pixel;
  const __m256i v = _mm256_set1_epi32(int(Pixel));
  for (; i + 8 <= Count; i += 8) _mm256_stream_si256(reinterpret_cast<__m256i*>(Dest + i), v);
  for (; i < Count; ++i) Dest[i] = Pixel;
}
#endif

}  // namespace

void FillPixelRows(uint32_t* First, size_t Stride, Integer Width, Integer Height, uint32_t Pixel, bool Unread) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (Width > 0 && Height > 0) {
    size_t count = size_t(Width), rows = size_t(Height);
    // Whole rows are one run of memory.
    if (count == Stride) {
      count *= rows;
      rows = 1;
    }
    const bool byteRepeating = (Pixel & 0xFF) * 0x01010101u == Pixel;
    // A quarter of a million pixels (a megabyte) in rows of four cache lines or more. A clear is
    // usually drawn over next, so it stays in the caches unless nothing reads it soon.
    if ((!byteRepeating || Unread) && count >= 64 && count * rows >= StreamedFill && HasAvx2()) {
      for (size_t y = 0; y < rows; ++y) StreamPixels(First + y * Stride, count, Pixel);
      _mm_sfence();
      return;
    }
  }
#endif
  FillCachedPixelRows(First, Stride, Width, Height, Pixel);
}

void FillCachedPixelRows(uint32_t* First, size_t Stride, Integer Width, Integer Height, uint32_t Pixel) {
  if (Width <= 0 || Height <= 0) return;
  size_t count = size_t(Width), rows = size_t(Height);
  if (count == Stride) {
    count *= rows;
    rows = 1;
  }
  if ((Pixel & 0xFF) * 0x01010101u == Pixel) {
    for (size_t y = 0; y < rows; ++y) std::memset(First + y * Stride, int(Pixel & 0xFF), count * 4);
    return;
  }
  // Later rows copy the first one.
  FillPixels(First, count, Pixel);
  for (size_t y = 1; y < rows; ++y) std::memcpy(First + y * Stride, First, count * 4);
}
