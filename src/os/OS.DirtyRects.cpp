#include "os/OS.DirtyRects.h"

#include <algorithm>
#include <cstddef>

namespace {

Int64 Area(const TRect& R) { return R.IsEmpty() ? 0 : Int64(R.Width()) * R.Height(); }

TRect Union(const TRect& A, const TRect& B) {
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

// Area the union of A and B covers that neither does (overlap counted once).
Int64 Waste(const TRect& A, const TRect& B) {
  TRect common(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
               std::min(A.Bottom, B.Bottom));
  return Area(Union(A, B)) - Area(A) - Area(B) + Area(common);
}

}  // namespace

void TDirtyRects::Add(const TRect& Rect) {
  if (Rect.IsEmpty()) return;
  TRect r = Rect;
  // Absorb every rectangle whose merge costs at most a quarter of the merged area: pushing one
  // rectangle is cheaper than pushing two that nearly touch.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < FRects.size(); ++i) {
      if (Waste(FRects[i], r) * 4 <= Area(Union(FRects[i], r))) {
        r = Union(FRects[i], r);
        FRects.erase(FRects.begin() + static_cast<std::ptrdiff_t>(i));
        merged = true;
        break;
      }
    }
  }
  FRects.push_back(r);
  while (FRects.size() > MaxRects) {
    size_t bestA = 0, bestB = 1;
    Int64 best = INT64_MAX;
    for (size_t a = 0; a < FRects.size(); ++a)
      for (size_t b = a + 1; b < FRects.size(); ++b)
        if (const Int64 w = Waste(FRects[a], FRects[b]); w < best) {
          best = w;
          bestA = a;
          bestB = b;
        }
    FRects[bestA] = Union(FRects[bestA], FRects[bestB]);
    FRects.erase(FRects.begin() + static_cast<std::ptrdiff_t>(bestB));
  }
}
