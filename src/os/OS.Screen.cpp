/*
 * Returns the pixels of a screen rectangle, from the display backend if it can read them and
 * otherwise by painting this program's windows into a buffer. The painting goes from the rearmost
 * window to the front one, with each pixel scaled by its window's opacity and then blended over
 * what is there.
 */
#include "os/OS.Screen.h"

#include <algorithm>

#include "os/OS.Backend.h"
#include "os/OS.Surface.h"
#include "os/OS.Windows.h"

namespace {

// Premultiplied colours must shrink along with their alpha, so all four channels are scaled:
// 0xFF804020 at 128 gives 0x80402010.
uint32_t Scale(uint32_t Pixel, Byte Alpha) {
  if (Alpha == 255) return Pixel;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= (((Pixel >> shift) & 0xFF) * Alpha / 255) << shift;
  return out;
}

// Premultiplied source over destination.
uint32_t Over(uint32_t Src, uint32_t Dst) {
  const uint32_t inverse = 255 - (Src >> 24);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Over opaque black, 0x80402010 gives 0xFF402010. The cap below stops a colour larger than its
    // alpha from spilling into the next channel.
    const uint32_t c = ((Src >> shift) & 0xFF) + ((Dst >> shift) & 0xFF) * inverse / 255;
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

}  // namespace

std::vector<uint32_t> ReadScreenPixels(const TRect& Rect) {
  const Integer width = std::max(0, Rect.Width()), height = std::max(0, Rect.Height());
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFF000000u);
  if (pixels.empty()) return pixels;
  if (TDisplayBackend* backend = GetDisplayBackend()) {
    std::vector<uint32_t> shown;
    if (backend->ReadScreen(Rect, shown) && shown.size() == pixels.size()) return shown;
  }
  std::vector<HWND> tops;
  EnumWindows([&](HWND h) {
    tops.push_back(h);
    return 1;
  });
  // EnumWindows lists the front window first, so the list is walked backwards.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    const HWND h = *it;
    if (!IsWindowVisible(h) || IsIconic(h)) continue;
    const TSurface* surface = GetWindowSurface(h);
    TRect r;
    GetWindowRect(h, r);
    if (!surface || surface->IsEmpty()) continue;
    Byte alpha = 255;
    bool perPixel = false;
    if (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_LAYERED) {
      DWORD flags = 0;
      // Windows shown with UpdateLayeredWindow answer no attributes: their pixels carry alpha.
      if (GetLayeredWindowAttributes(h, nullptr, &alpha, &flags)) {
        if (!(flags & LWA_ALPHA)) alpha = 255;
      } else {
        perPixel = true;
      }
    }
    // Clipped to the surface too, as its size may differ from the window's. Without overlap the
    // loops do not run.
    const Integer left = std::max(Rect.Left, r.Left),
                  right = std::min({Rect.Right, r.Right, r.Left + surface->GetWidth()});
    const Integer top = std::max(Rect.Top, r.Top),
                  bottom = std::min({Rect.Bottom, r.Bottom, r.Top + surface->GetHeight()});
    for (Integer y = top; y < bottom; ++y)
      for (Integer x = left; x < right; ++x) {
        uint32_t src = surface->GetPixel(x - r.Left, y - r.Top);
        // Must come before Scale, so that the window's opacity ends up as the pixel's alpha.
        if (!perPixel) src |= 0xFF000000u;
        uint32_t& dst = pixels[size_t(y - Rect.Top) * size_t(width) + size_t(x - Rect.Left)];
        dst = Over(Scale(src, alpha), dst);
      }
  }
  return pixels;
}
