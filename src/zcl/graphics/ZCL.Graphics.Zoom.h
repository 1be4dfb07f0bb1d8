#pragma once
// Pictures blown up by whole factors, pixel for pixel, for views that show single pixels.

#include "rtl/RTL.Geometry.h"
#include "zcl/base/ZCL.Colors.h"

// Copies the part Area of a picture scaled by the whole factor Zoom (nearest pixel) into Dest:
// Dest's pixel (x, y) is the source pixel ((Area.Left + x) / Zoom, (Area.Top + y) / Zoom). Area
// lies inside the scaled picture; strides count pixels.
void ZoomPixelsNearest(const TZCLPixel32* Source, Integer SourceStride, TZCLPixel32* Dest, Integer DestStride,
                       const TRect& Area, Integer Zoom);
