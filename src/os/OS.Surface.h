#pragma once
// 32-bit pixel surfaces: the memory every device context draws into.
//
// Layout: top-down rows, stride Width * 4 bytes, premultiplied BGRA (each colour byte <= alpha);
// as a little-endian 32-bit number a pixel reads 0xAARRGGBB. This is cairo's ARGB32 layout, so
// cairo draws on the same memory. A surface either owns its pixels (zeroed: transparent black)
// or wraps memory the caller keeps alive for the surface's lifetime. A 0 x 0 surface is valid;
// every drawing on it does nothing.
//
// Raw access: cairo may cache; call BeginAccess() before reading or writing pixels directly
// and EndAccess() afterwards (TSurfaceAccess does both).
//
// A solid fill of a megabyte or more may be recorded instead of written (DeferFill): a later fill
// over it makes it moot, and the copy that presents the frame writes it into the window alone.
// BeginAccess and every accessor of the pixels write what is recorded first.

#include <atomic>
#include <cstdint>
#include <vector>

#include "rtl/RTL.Geometry.h"
#include "rtl/RTL.Types.h"

typedef struct _cairo_surface cairo_surface_t;

class TSurface {
 public:
  // Owning surface; negative sizes count as 0. Raises EOutOfMemory when the size is beyond
  // MaxSurfaceDimension or the memory cannot be had. With OweClear a large surface owes its clear
  // as a deferred fill: for pixels usually copied over whole before anything reads them.
  TSurface(Integer Width, Integer Height, bool OweClear = false);
  // Wraps caller memory (Width * Height pixels, stride Width * 4); nothing is copied or freed.
  TSurface(uint32_t* Bits, Integer Width, Integer Height);
  ~TSurface();
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;

  // Largest width or height accepted (also the codecs' limit before they allocate).
  static constexpr Integer MaxSurfaceDimension = 32768;

  Integer GetWidth() const { return FWidth; }
  Integer GetHeight() const { return FHeight; }
  Integer GetStride() const { return FWidth * 4; }
  bool IsEmpty() const { return FWidth == 0 || FHeight == 0; }
  bool OwnsBits() const { return FOwnsBits; }

  // First pixel; null for an empty surface. Bracket direct access with BeginAccess/EndAccess.
  uint32_t* GetBits() const {
    WriteDeferred();
    return FBits;
  }
  uint32_t* GetScanLine(Integer Y) const {
    WriteDeferred();
    return FBits + static_cast<size_t>(Y) * FWidth;
  }
  uint32_t GetPixel(Integer X, Integer Y) const {
    WriteDeferred();
    return FBits[static_cast<size_t>(Y) * FWidth + X];
  }

  // Flushes pending cairo drawing and writes deferred fills so that the memory is current.
  void BeginAccess();
  // Flushes pending cairo drawing only: for a solid fill that may be deferred and otherwise
  // reaches the pixels through GetScanLine.
  void BeginFill();
  // Tells cairo the memory changed behind its back.
  void EndAccess();

  // The cairo image surface over the pixels (never null; a 0 x 0 surface has one too).
  cairo_surface_t* GetCairoSurface() const {
    WriteDeferred();
    return FCairo;
  }

  // Records a solid fill of Box (surface pixels, inside the surface) to be written later; false
  // when the caller is to write it now: a small box, memory the surface does not own, a cairo
  // context or pattern holding the surface, or too many pieces recorded.
  bool DeferFill(const TRect& Box, uint32_t Pixel);
  struct TDeferredFill {
    TRect Box;
    uint32_t Pixel;
  };
  // For a caller that writes the deferred fills (disjoint boxes) elsewhere and reads the rest of
  // Within through GetOwingBits: a copy of them when they all lie inside Within, and they stay
  // owed here; otherwise they are written now and none is handed out. Flushes cairo's drawing.
  std::vector<TDeferredFill> ShareDeferredFills(const TRect& Within);
  // Forgets the deferred fills inside Box (surface pixels): for a caller about to write every
  // pixel of Box before anything reads them, after BeginFill.
  void DiscardDeferred(const TRect& Box);
  // The memory with the deferred fills unwritten: only the pixels outside them are current.
  const uint32_t* GetOwingBits() const { return FBits; }

 private:
  void SetCheckedSize(Integer Width, Integer Height);
  void CreateCairo();
  void WriteDeferred() const {
    if (FHasDeferred.load(std::memory_order_acquire)) [[unlikely]]
      WriteDeferredFills();
  }
  void WriteDeferredFills() const;
  void CutDeferred(const TRect& Box, std::vector<TDeferredFill>& Next) const;
  mutable std::vector<TDeferredFill> FDeferred;
  mutable std::atomic<bool> FHasDeferred{false};
  uint32_t* FBits = nullptr;
  Integer FWidth = 0;
  Integer FHeight = 0;
  bool FOwnsBits = false;
  cairo_surface_t* FCairo = nullptr;
};

// Pixels of one value in Height rows of Width, Stride pixels apart. A megabyte or more goes past
// the caches where the processor allows, except a byte-repeating value (a clear, usually drawn
// over next) unless Unread: nothing reads those pixels soon.
void FillPixelRows(uint32_t* First, size_t Stride, Integer Width, Integer Height, uint32_t Pixel, bool Unread = false);
// The same through the caches whatever the size: for pixels read or drawn on next.
void FillCachedPixelRows(uint32_t* First, size_t Stride, Integer Width, Integer Height, uint32_t Pixel);

// Scoped raw access: flushes on entry, marks dirty on exit.
class TSurfaceAccess {
 public:
  explicit TSurfaceAccess(TSurface& Surface) : FSurface(Surface) { FSurface.BeginAccess(); }
  ~TSurfaceAccess() { FSurface.EndAccess(); }
  TSurfaceAccess(const TSurfaceAccess&) = delete;
  TSurfaceAccess& operator=(const TSurfaceAccess&) = delete;

 private:
  TSurface& FSurface;
};
