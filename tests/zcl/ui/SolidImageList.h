#pragma once
// An image list of one opaque square of a single colour: its pixels on screen are easy to find.

#include <algorithm>
#include <cstdint>

#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.ImgList.h"

// Rgb is 0xRRGGBB, as screenshots read it.
inline TImageList* CreateSolidImageList(TComponent* Owner, Integer Side, uint32_t Rgb) {
  auto* images = Create<TImageList>(Owner);
  images->SetSize(Side, Side);
  TBitmap square;
  square.SetPixelFormat(TPixelFormat::pf32bit);
  square.SetSize(Side, Side);
  square.SetAlphaFormat(afDefined);
  for (Integer y = 0; y < Side; ++y) std::fill_n(static_cast<uint32_t*>(square.ScanLine(y)), Side, 0xFF000000u | Rgb);
  square.Modified();
  images->Add(&square);
  return images;
}
