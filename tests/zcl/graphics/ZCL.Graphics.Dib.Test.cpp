/*
 * Checks the 32-bit DIB and the bitmap class built around the same pixels. A DIB can be changed in
 * two ways, directly through GetColors and by drawing through its device context or canvas, and
 * several tests write one way and read the other. Pixels lie row by row from the top and hold
 * premultiplied colour. Further tests cover the error raised when a DIB cannot be created and
 * bitmaps made from sizes, rectangles and resources.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "os/OS.Gdi.h"
#include "os/OS.Regions.h"
#include "os/OS.Surface.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"

namespace {

TEST(ZclDib, ResizeAndIndexing) {
  TZCLDib dib(4, 3);
  EXPECT_EQ(dib.GetColorCount(), 12);
  dib.GetColors()[5] = {1, 2, 3, 4};
  // The same size reports no change and keeps the pixels; the alpha written above must survive.
  EXPECT_FALSE(dib.Resize(4, 3));
  EXPECT_EQ(dib.GetColors()[5].A, 4);
  // Column 4 lies outside a width of 4. Without a range check the index would be 4, the first
  // pixel of the next row.
  EXPECT_EQ(dib.CoordToIndex(4, 0), -1);
  EXPECT_EQ(dib.CoordToIndex(1, 1), 5);
  // One zero dimension is enough to make the DIB empty, and an empty DIB has no device context.
  EXPECT_TRUE(dib.Resize(0, 5));
  EXPECT_TRUE(dib.Empty());
  EXPECT_EQ(dib.GetDC(), nullptr);
}

TEST(ZclDib, FillKeepsTransparentPixels) {
  TZCLDib dib(2, 1);
  dib.GetColors()[0] = {10, 10, 10, 128};
  dib.GetColors()[1] = {};
  // Filling replaces the colour but keeps each alpha: red 255 at alpha 128 is stored as 128. A
  // pixel with alpha 0 stays all zero.
  dib.Fill(clRed);
  EXPECT_EQ(dib.GetColors()[0].R, 128);
  EXPECT_EQ(dib.GetColors()[0].B, 0);
  EXPECT_EQ(dib.GetColors()[0].A, 128);
  EXPECT_EQ(dib.GetColors()[1].A, 0);
  EXPECT_EQ(dib.GetColors()[1].R, 0);
}

TEST(ZclDib, ColorsShowALargeFillDrawnThroughTheDC) {
  // A fill of a megabyte or more may wait in the surface: the pixels read directly must show it.
  TZCLDib dib(1024, 512);
  dib.Reset();
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  const TRect r(0, 0, 1024, 512);
  FillRect(dib.GetDC(), &r, brush);
  DeleteObject(brush);
  // The DIB takes 1024 * 512 * 4 bytes, two megabytes, so the fill may still be pending when
  // GetColors is called. Row 300 lies well inside it.
  const TZCLPixel32 p = dib.GetColors()[1024 * 300 + 7];
  EXPECT_EQ(p.B, 255);
  EXPECT_EQ(p.R, 0);
}

TEST(ZclDib, EqualsAndAssign) {
  TZCLDib a(3, 2), b;
  a.Reset();
  a.GetColors()[2] = {9, 8, 7, 255};
  // The target starts empty and must take over the size too. The change to its pixel afterwards
  // shows that the two do not share a buffer.
  b.Assign(&a);
  EXPECT_TRUE(a.Equals(&b));
  b.GetColors()[2].A = 1;
  EXPECT_FALSE(a.Equals(&b));
}

TEST(ZclDib, RegionOfNonKeyPixels) {
  TZCLDib dib(3, 2);
  for (int i = 0; i < 6; ++i) dib.GetColors()[i] = {255, 0, 255, 255};
  // Magenta is the key colour; with nothing else in the DIB there is no region at all, not an
  // empty one.
  EXPECT_EQ(dib.CreateRegion(), nullptr);
  // Index 4 in a row of 3 is column 1, row 1, hence the box from 1, 1 to 2, 2.
  dib.GetColors()[4] = {0, 0, 0, 255};
  HRGN region = dib.CreateRegion();
  ASSERT_NE(region, nullptr);
  TRect box;
  GetRgnBox(region, &box);
  EXPECT_EQ(box, TRect(1, 1, 2, 2));
  // The region handle belongs to the caller.
  DeleteObject(region);
}

TEST(ZclDib, BlendsOntoAnotherDib) {
  TZCLDib src(2, 2), dst(4, 4);
  for (int i = 0; i < 4; ++i) src.GetColors()[i] = {0, 0, 128, 128};
  dst.Reset();
  src.DrawBlendAt(dst.GetCanvas(), {1, 1}, 255);
  // Access is begun again after drawing through the canvas and before the pixels are read.
  dst.BeginAccess();
  EXPECT_EQ(dst.GetColors()[dst.CoordToIndex(1, 1)].R, 128);
  EXPECT_EQ(dst.GetColors()[dst.CoordToIndex(0, 0)].A, 0);
  // Smooth stretching fills the whole destination.
  dst.Reset();
  src.DrawBlend(dst.GetCanvas(), {0, 0, 4, 4}, 255, true);
  dst.BeginAccess();
  EXPECT_EQ(dst.GetColors()[dst.CoordToIndex(3, 3)].A, 128);
}

// Smooth stretching is bilinear with pixel centres at the half: between a black and a white
// pixel doubled the inner two pixels are a quarter and three quarters of the way, the outer ones
// keep their colour.
TEST(ZclDib, SmoothStretchingInterpolatesBetweenPixels) {
  TZCLDib src(2, 1), dst(4, 1);
  src.GetColors()[0] = {0, 0, 0, 255};
  src.GetColors()[1] = {255, 255, 255, 255};
  dst.Reset();
  src.DrawBlend(dst.GetCanvas(), {0, 0, 4, 1}, 255, true);
  dst.BeginAccess();
  // The centre of target pixel 1 falls at 1.5 * 2 / 4 - 0.5 = 0.25 between the source pixels,
  // which gives 64; pixel 2 falls at 0.75 and gives 191. The outer centres lie beyond the source
  // centres and are clamped to 0 and 255.
  const Integer expected[] = {0, 64, 191, 255};
  for (Integer x = 0; x < 4; ++x) {
    EXPECT_NEAR(dst.GetColors()[x].G, expected[x], 2) << x;
    EXPECT_EQ(dst.GetColors()[x].A, 255) << x;
  }
}

// A DIB that cannot be had names the system's error and the graphic objects the process holds.
TEST(ZclDib, AFailedCreationTellsTheErrorAndTheObjectsHeld) {
  const DWORD before = GetGdiObjectCount();
  {
    TZCLDib held(2, 2);  // its device context and its bitmap
    EXPECT_EQ(GetGdiObjectCount(), before + 2);
  }
  EXPECT_EQ(GetGdiObjectCount(), before);
  // One pixel more than a surface allows makes the creation fail without using up memory. The
  // message must give the count from before, so the failed DIB holds no object when the text is
  // built.
  const Integer width = TSurface::MaxSurfaceDimension + 1;
  try {
    TZCLDib dib(width, 1);
    ADD_FAILURE() << "no error";
  } catch (const ENotEnoughGraphicResources& E) {
    EXPECT_EQ(E.GetMessage(), u"Failed to create DIB (" + IntToStr(width) + u"x1), " + IntToStr(EINVAL) + u", gdi: " +
                                  IntToStr(Int64(before)) + u".\r\nMaybe not enough memory or swap capacity.");
  }
}

TEST(ZclBitmap, CreatedFromASizeOrARectangle) {
  std::unique_ptr<TZCLBitmap> sized(TZCLBitmap::CreateFromSize(TSize(3, 2)));
  std::unique_ptr<TZCLBitmap> framed(TZCLBitmap::CreateFromRect(TRect(1, 1, 4, 3), TPixelFormat::pf24bit));
  // Right lies left of left here; such a rectangle gives an empty bitmap instead of being
  // normalised.
  std::unique_ptr<TZCLBitmap> inverted(TZCLBitmap::CreateFromRect(TRect(4, 3, 1, 1)));
  for (TZCLBitmap* b : {sized.get(), framed.get()}) {
    EXPECT_EQ(b->GetWidth(), 3);
    EXPECT_EQ(b->GetHeight(), 2);
  }
  EXPECT_EQ(sized->GetPixelFormat(), TPixelFormat::pf32bit);
  EXPECT_EQ(framed->GetPixelFormat(), TPixelFormat::pf24bit);
  EXPECT_TRUE(inverted->GetEmpty());
}

TEST(ZclBitmap, LoadsFromAResource) {
  TZCLBitmap bitmap;
  bitmap.LoadFromResource(nullptr, u"DEFAULT_IMAGE_LIST", u"BITMAP");
  // The same resource read by hand through a stream is the reference for size and pixels.
  TResourceStream stream(nullptr, u"DEFAULT_IMAGE_LIST", u"BITMAP");
  TBitmap direct;
  direct.LoadFromStream(stream);
  ASSERT_FALSE(direct.GetEmpty());
  EXPECT_EQ(bitmap.GetWidth(), direct.GetWidth());
  EXPECT_EQ(bitmap.GetHeight(), direct.GetHeight());
  const TZCLPixel32DynArray loaded = ReadBitmapPixels(&bitmap), expected = ReadBitmapPixels(&direct);
  // The sizes must agree before memcmp reads both buffers over the length of one.
  ASSERT_EQ(loaded.size(), expected.size());
  EXPECT_EQ(std::memcmp(loaded.data(), expected.data(), loaded.size() * sizeof(TZCLPixel32)), 0);
  EXPECT_THROW(bitmap.LoadFromResource(nullptr, u"NO_SUCH_BITMAP", u"BITMAP"), EResNotFound);
}

}  // namespace
