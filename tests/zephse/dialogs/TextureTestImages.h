#pragma once
// Small skin images for the texture editor's tests: frames of one opaque colour each.

#include <vector>

#include "zcl/graphics/ZCL.Graphics.SkinImage.h"

// Frame i is opaque (R = 10 + 40 i, G = 200 - 40 i, B = 7).
inline TZCLPixel32 FrameColor(Integer Frame) {
  return TZCLPixel32{7, Byte(200 - 40 * Frame), Byte(10 + 40 * Frame), 255};
}

inline void MakeFrames(TZCLSkinImage* Image, Integer Count, Integer W, Integer H,
                       TZCLSkinImageLayout Layout = ilHorizontal) {
  const Integer width = Layout == ilHorizontal ? W * Count : W;
  const Integer height = Layout == ilVertical ? H * Count : H;
  std::vector<TZCLPixel32> pixels(size_t(width * height));
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x)
      pixels[size_t(y * width + x)] = FrameColor(Layout == ilHorizontal ? x / W : y / H);
  Image->BeginUpdate();
  Image->LoadFromBits(pixels.data(), width, height);
  Image->SetLayout(Layout);
  Image->SetFrameCount(Count);
  Image->EndUpdate();
}

inline bool SamePixel(const TZCLPixel32& A, const TZCLPixel32& B) {
  return A.B == B.B && A.G == B.G && A.R == B.R && A.A == B.A;
}
