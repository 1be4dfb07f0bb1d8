#pragma once
// Damaged rectangles of one window, collected between two paints or pushes to the screen, so
// that a window damaged at places far apart repaints and presents those places only.

#include <vector>

#include "os/OS.Types.h"
#include "rtl/RTL.Geometry.h"

// Overlapping and nearby rectangles are merged when the merged one wastes little area; the list
// never grows beyond MaxRects (the pair whose union wastes least is merged instead).
class TDirtyRects {
 public:
  static constexpr size_t MaxRects = 8;
  void Add(const TRect& Rect);  // an empty rectangle adds nothing
  void Clear() { FRects.clear(); }
  bool IsEmpty() const { return FRects.empty(); }
  const std::vector<TRect>& Rects() const { return FRects; }

 private:
  std::vector<TRect> FRects;
};
