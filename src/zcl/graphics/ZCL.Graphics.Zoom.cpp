/*
 * Enlarges part of a picture by a whole factor, building one output row per source row and copying
 * it for the repeats.
 */
#include "zcl/graphics/ZCL.Graphics.Zoom.h"

#include <algorithm>

void ZoomPixelsNearest(const TZCLPixel32* Source, Integer SourceStride, TZCLPixel32* Dest, Integer DestStride,
                       const TRect& Area, Integer Zoom) {
  const Integer width = Area.Width();
  // Zoom below 1 is refused before it is used as a divisor.
  if (width <= 0 || Area.Height() <= 0 || Zoom < 1) return;
  const Integer firstColumn = Area.Left / Zoom;
  // With Left 5 and Zoom 3, firstColumn is 1 and one copy remains, since columns 3 and 4 lie
  // outside the area.
  const Integer firstRepeat = Zoom - Area.Left % Zoom;  // copies of the first source pixel
  Integer sourceRow = -1;
  const TZCLPixel32* previous = nullptr;
  for (Integer y = 0; y < Area.Height(); ++y) {
    TZCLPixel32* out = Dest + size_t(y) * size_t(DestStride);
    const Integer row = (Area.Top + y) / Zoom;
    // Rows of one source row are equal: copy the one made before.
    if (row == sourceRow && previous) {
      std::copy(previous, previous + width, out);
      continue;
    }
    sourceRow = row;
    const TZCLPixel32* in = Source + size_t(row) * size_t(SourceStride) + firstColumn;
    Integer x = 0;
    Integer repeat = firstRepeat;
    while (x < width) {
      // The last run is cut at the right edge.
      const Integer n = std::min(repeat, width - x);
      std::fill(out + x, out + x + n, *in++);
      x += n;
      repeat = Zoom;
    }
    previous = out;
  }
}
