/*
 * Checks skin images by loading small pixel arrays or streams and comparing what comes back: frame
 * geometry, frame states, hit tests, drawn pixels and saved chunks. Drawing goes into a memory
 * bitmap, and two tests repeat the same paint with cairo and demand identical pixels. The stream
 * tests assemble chunk files byte by byte or alter a saved one, load the result and often save it
 * again. Images of 256 pixels or more can be held packed, so many checks ask first which form an
 * image is in. Two tests change the shared setting ZCLSkinImageCompression and put it back before
 * any check that could end the test early.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "os/OS.Gdi.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.ZLib.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"

namespace {

// A W x H image of one straight colour (premultiplied flag off).
void FillImage(TZCLSkinImage& Image, Integer W, Integer H, TZCLPixel32 Colour) {
  // Widening W first makes the multiplication run in size_t, not in Integer. An omitted colour,
  // written {} by callers, gives zero in the four channels, alpha included.
  std::vector<TZCLPixel32> pixels(size_t(W) * H, Colour);
  Image.LoadFromBits(pixels.data(), W, H);
}

// Reads one pixel after a paint. BeginAccess comes before GetColors, as in the other tests, and
// CoordToIndex turns the coordinates into an index, so callers need no knowledge of the row
// layout.
TZCLPixel32 PixelAt(TZCLDib& Dib, Integer X, Integer Y) {
  Dib.BeginAccess();
  return Dib.GetColors()[Dib.CoordToIndex(X, Y)];
}

// Counts change notifications. Tests compare against a count taken just before the step of
// interest, since loads and setters notify as well.
struct TCounter {
  int Count = 0;
  void Changed(TObject*) { ++Count; }
};

TEST(ZclSkinImage, DefaultsAndFrames) {
  TZCLSkinImage image;
  TCounter counter;
  image.ListenerAdd({&counter, &TCounter::Changed});
  EXPECT_EQ(image.GetFrameCount(), 1);
  EXPECT_TRUE(image.GetAllowColoration());
  EXPECT_TRUE(image.Empty());
  // Clearing an image that is already empty changes nothing, so it must not notify.
  image.Clear();
  EXPECT_EQ(counter.Count, 0);
  image.SetFrameCount(10);
  EXPECT_EQ(image.GetFrameCount(), 1);  // clamped to the empty size
  // The earlier request for 10 frames was cut to 1 and is not remembered, so the count has to be
  // set again after the pixels arrive. With 4 x 20 pixels the limit is 4, the width, though 20
  // rows would hold 10 frames: frames lie side by side by default.
  FillImage(image, 4, 20, {});
  image.SetFrameCount(10);
  EXPECT_EQ(image.GetFrameCount(), 4);
  FillImage(image, 10, 1, {});
  image.SetFrameCount(3);
  // 10 / 3 gives 3, so the three frames cover columns 0 to 8 and column 9 belongs to none.
  EXPECT_EQ(image.FrameWidth(), 3);
  EXPECT_EQ(image.GetFrameRect(2), TRect(6, 0, 9, 1));
  EXPECT_EQ(image.GetFrameRect(7), TRect(0, 0, 3, 1));  // out of range means frame 0
  // Two setters inside one BeginUpdate and EndUpdate pair give a single notification, sent at the
  // end and not at the first change.
  image.BeginUpdate();
  const int before = counter.Count;
  image.SetMargins({1, 1, 1, 1});
  image.SetStretchMode(isTile);
  EXPECT_EQ(counter.Count, before);
  image.EndUpdate();
  EXPECT_EQ(counter.Count, before + 1);
}

// The mode in effect follows both the requested mode and the data it needs, so the same image
// reports different modes as the areas are filled in.
TEST(ZclSkinImage, ActualSizingMode) {
  TZCLSkinImage image;
  image.SetMargins({2, 2, 2, 2});
  EXPECT_EQ(image.GetActualSizingMode(), ismMargins);
  image.SetSizingMode(ismTiledAreas);
  // Tiled areas are asked for but none are set yet. The result is ismDefault, not ismMargins,
  // although margins of 2 are still there.
  EXPECT_EQ(image.GetActualSizingMode(), ismDefault);
  image.SetTiledAreas({1, 2, 5, 2});
  EXPECT_EQ(image.GetActualSizingMode(), ismTiledAreas);
  image.SetSizingMode(ismMargins);
  EXPECT_EQ(image.GetActualSizingMode(), ismMargins);
}

TEST(ZclSkinImage, TiledAreaParts) {
  TRect parts[5];
  // The areas start at 10 and 20 and are 5 wide, so the 30 wide source splits into 10, 5, 5, 5 and
  // 5. The first, middle and last parts keep their size, 10 + 5 + 5 = 20. The other 30 of the 50
  // target pixels are shared by the two tiled parts, 15 each.
  TZCLSkinImageTiledAreas::CalculateParts(parts, TRect(0, 0, 50, 4), {10, 5, 20, 5}, 30, 4, false);
  const TRect expected[5] = {{0, 0, 10, 4}, {10, 0, 25, 4}, {25, 0, 30, 4}, {30, 0, 45, 4}, {45, 0, 50, 4}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(parts[i], expected[i]) << i;
  // The vertical flag applies the same split to the rows, so the numbers of the first call return
  // as Top and Bottom while Left and Right span the full width of 4.
  TZCLSkinImageTiledAreas::CalculateParts(parts, TRect(0, 0, 4, 50), {10, 5, 20, 5}, 4, 30, true);
  EXPECT_EQ(parts[1], TRect(0, 10, 4, 25));
  EXPECT_EQ(parts[4], TRect(0, 45, 4, 50));
}

// A frame state is either a named value or, when the pixels share one opaque colour, that colour
// as 0xAARRGGBB. The pixel initialisers run blue, green, red, alpha, so {0x30, 0x20, 0x10, 255}
// becomes 0xFF102030. Opaque pixels of different colours give fsOpaque; partial alpha, or opaque
// beside clear, gives fsMixed.
TEST(ZclSkinImage, FrameStates) {
  struct {
    std::vector<TZCLPixel32> Pixels;
    TZCLSkinImageFrameState Expected;
  } cases[] = {
      {{{0, 0, 0, 0}, {0, 0, 0, 0}}, fsTransparent},
      {{{1, 2, 3, 128}, {4, 5, 6, 128}}, fsMixed},
      {{{1, 2, 3, 255}, {4, 5, 6, 255}}, fsOpaque},
      {{{1, 2, 3, 255}, {1, 2, 3, 0}}, fsMixed},
      {{{0x30, 0x20, 0x10, 255}, {0x30, 0x20, 0x10, 255}}, 0xFF102030u},
  };
  for (const auto& c : cases) {
    TZCLSkinImage image;
    image.LoadFromBits(c.Pixels.data(), 2, 1);
    EXPECT_EQ(image.GetFrameInfo(0), c.Expected);
    // An index past the last frame raises here, unlike GetFrameRect, which answers with frame 0.
    EXPECT_THROW(image.GetFrameInfo(1), EZCLSkinImageException);
  }
}

TEST(ZclSkinImage, TransparentPixelsAreNotTakenForMissingAlpha) {
  // A fully transparent picture (a spacer) has alpha; it keeps its pixels.
  TZCLSkinImage spacer;
  // The colour is not zero while every alpha is. Were zero alpha read as a missing channel, the
  // picture would turn into an opaque one and the checks below would fail.
  FillImage(spacer, 4, 4, {9, 9, 9, 0});
  EXPECT_TRUE(spacer.HasAlpha());
  TZCLPixel32 p{};
  spacer.GetPixel(1, 1, p);
  EXPECT_EQ(p.A, 0);
  EXPECT_EQ(spacer.GetFrameInfo(0), fsTransparent);
  TZCLSkinImage opaque;
  FillImage(opaque, 2, 2, {1, 2, 3, 255});
  EXPECT_FALSE(opaque.HasAlpha());
}

TEST(ZclSkinImage, MaskHitTest) {
  TZCLSkinImage image;
  // The two alphas sit on either side of the mask's threshold: 127 misses and 128 hits.
  const TZCLPixel32 pixels[] = {{0, 0, 127, 127}, {0, 0, 128, 128}};
  image.LoadFromBits(pixels, 2, 1);
  image.SetHitTestMask(ihtmMask);
  EXPECT_FALSE(image.HitTest(TRect(0, 0, 2, 1), 0, 0));
  EXPECT_TRUE(image.HitTest(TRect(0, 0, 2, 1), 1, 0));
  // The 4 x 2 target doubles the picture. Point 12 is 2 pixels in, and 2 * 2 / 4 gives source
  // column 1, which hits. Point 10 gives column 0, which misses.
  EXPECT_TRUE(image.HitTest(TRect(10, 10, 14, 12), 12, 10));  // stretched 2x
  EXPECT_FALSE(image.HitTest(TRect(10, 10, 14, 12), 10, 10));
  // In this mode even the pixel that the mask accepted is not hit.
  image.SetHitTestMask(ihtmTransparent);
  EXPECT_FALSE(image.HitTest(TRect(0, 0, 2, 1), 1, 0));
  // An empty image has no alpha to consult, and a point inside the rectangle then counts as a hit.
  TZCLSkinImage empty;
  empty.SetHitTestMask(ihtmMask);
  EXPECT_TRUE(empty.HitTest(TRect(0, 0, 5, 5), 1, 1));
}

TEST(ZclSkinImage, DrawsNinePartsAndSolidFrames) {
  // 3 x 3 source: corners red, edges green, centre blue; margins 1 all round.
  const TZCLPixel32 r{0, 0, 255, 255}, g{0, 255, 0, 255}, b{255, 0, 0, 255};
  const TZCLPixel32 pixels[] = {r, g, r, g, b, g, r, g, r};
  TZCLSkinImage image;
  image.LoadFromBits(pixels, 3, 3);
  image.SetMargins({1, 1, 1, 1});
  TZCLDib dib(10, 8);
  dib.Reset();
  // The 8 x 6 target splits into columns of 1, 6 and 1 and rows of 1, 4 and 1. The last corner is
  // therefore the single pixel (8, 6), and the client part covers (2, 2) to (7, 5).
  image.Draw(dib.GetCanvas(), TRect(1, 1, 9, 7), 0);
  EXPECT_EQ(PixelAt(dib, 1, 1).R, 255);  // left-top corner keeps its size
  EXPECT_EQ(PixelAt(dib, 8, 6).R, 255);  // right-bottom corner
  EXPECT_EQ(PixelAt(dib, 5, 1).G, 255);  // top edge stretched
  EXPECT_EQ(PixelAt(dib, 1, 4).G, 255);  // left edge
  EXPECT_EQ(PixelAt(dib, 5, 4).B, 255);  // client
  EXPECT_EQ(PixelAt(dib, 0, 0).A, 0);    // outside untouched

  // A one-colour frame is filled; centred at the frame's size for isCenter.
  TZCLSkinImage solid;
  FillImage(solid, 2, 2, {0, 0, 200, 255});
  // Centring 2 x 2 in 10 x 8 starts at (10 - 2) / 2 = 4 and (8 - 2) / 2 = 3. Pixels (4, 3) to (5,
  // 4) are filled, and (3, 3) lies just outside.
  solid.SetStretchMode(isCenter);
  dib.Reset();
  solid.Draw(dib.GetCanvas(), TRect(0, 0, 10, 8), 0);
  EXPECT_EQ(PixelAt(dib, 4, 3).R, 200);
  EXPECT_EQ(PixelAt(dib, 5, 4).R, 200);
  EXPECT_EQ(PixelAt(dib, 3, 3).A, 0);
}

TEST(ZclSkinImage, TilesAndAlpha) {
  TZCLSkinImage image;
  const TZCLPixel32 pixels[] = {{0, 0, 128, 128}, {0, 0, 0, 0}};  // premultiplied half red, clear
  image.LoadFromBits(pixels, 2, 1);
  // Declares the bits premultiplied. Red 128 at alpha 128 then means full red at half cover and
  // must not be multiplied by alpha again.
  image.SetAlphaFormat(true);
  image.SetStretchMode(isTile);
  for (Integer width : {20, 22}) {  // ten tiles one by one, eleven through one temporary picture
    TZCLDib dib(width, 1);
    dib.Reset();
    image.Draw(dib.GetCanvas(), TRect(0, 0, width, 1), 0);
    // Even columns take the half red source pixel and odd ones the clear pixel. Both widths must
    // show the same pattern, whichever way the tiles are painted.
    for (Integer x = 0; x < width; ++x) EXPECT_EQ(PixelAt(dib, x, 0).A, x % 2 == 0 ? 128 : 0) << width << " " << x;
  }
  // Disabled: grey at about half alpha.
  TZCLSkinImage red;
  FillImage(red, 2, 1, {0, 0, 255, 255});
  red.SetFrameCount(1);
  TZCLDib dib(2, 1);
  dib.Reset();
  // The false argument draws the frame disabled. Alpha 255 falls to 128, and red equals blue in
  // the result although the source has no blue.
  red.Draw(dib.GetCanvas(), TRect(0, 0, 2, 1), 0, false);
  EXPECT_EQ(PixelAt(dib, 0, 0).A, 128);
  EXPECT_EQ(PixelAt(dib, 0, 0).R, PixelAt(dib, 0, 0).B);
}

// Parts drawn at their own size skip cairo; every pixel must stay what cairo painted: the
// frame blended at the constant alpha (nearest pixels, integer offset), inside the DC's clip and
// window origin, with margins, tiles and destinations reaching past the picture.
TEST(ZclSkinImage, PartsAtTheirOwnSizeBlendAsCairoPaintsThem) {
  // The seed is fixed, so a failing pixel comes back on the next run. The generator relies on
  // uint32_t arithmetic wrapping, which is well defined for unsigned types.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  // Builds an ARGB word whose colour channels never exceed its alpha, as cairo's ARGB32 format
  // requires. With alpha 128 a raw channel of 200 becomes 200 * 128 / 255 = 100.
  auto premultiplied = [&next] {
    const uint32_t v = next(), a = v >> 24;
    auto c = [a](uint32_t x) { return (x & 0xFF) * a / 255; };
    return (a << 24) | (c(v >> 16) << 16) | (c(v >> 8) << 8) | c(v);
  };
  constexpr Integer FW = 7, FH = 5, DW = 16, DH = 12;
  // Two 7 x 5 frames side by side. The test draws frame 1, so a wrong source offset would bring in
  // pixels of frame 0.
  std::vector<TZCLPixel32> pixels(size_t(FW) * 2 * FH);
  for (TZCLPixel32& p : pixels) {
    const uint32_t v = premultiplied();
    std::memcpy(&p, &v, 4);
  }
  // At is the logical position of the frame's left-top corner. The target has the frame's own size
  // in every case, so margins and tiles must give the same pixels as the plain draw.
  struct TCase {
    TPoint At;
    Byte Alpha;
    int Mode;  // 0 plain, 1 tiled, 2 margins
  };
  // Alpha 0 must leave the target as it was, and alpha 1 is the faintest blend. At {12, 1} the
  // frame reaches past the right edge. At {10, -2} it covers DIB rows -4 to 0, wholly above the
  // clip that starts at row 1, so nothing may change.
  const TCase cases[] = {{{2, 3}, 255, 0}, {{2, 3}, 128, 0}, {{-3, 9}, 200, 1}, {{12, 1}, 1, 2},
                         {{5, 5}, 0, 0},   {{0, 0}, 77, 2},  {{10, -2}, 255, 1}};
  for (const TCase& c : cases) {
    TZCLSkinImage image;
    image.LoadFromBits(pixels.data(), FW * 2, FH);
    image.SetAlphaFormat(true);
    image.SetFrameCount(2);
    if (c.Mode == 1) image.SetStretchMode(isTile);
    if (c.Mode == 2) image.SetMargins({2, 1, 2, 1});
    TZCLDib dib(DW, DH);
    dib.BeginAccess();
    std::vector<uint32_t> expected(size_t(DW) * DH);
    for (Integer i = 0; i < DW * DH; ++i) {
      // Every third background pixel is clear and the others have random cover, so the blend is
      // tried on both. The same word goes to the bitmap and to cairo's buffer, which leaves the
      // paint as the only source of a difference.
      const uint32_t v = i % 3 == 0 ? 0 : premultiplied();
      std::memcpy(&dib.GetColors()[i], &v, 4);
      expected[size_t(i)] = v;
    }
    dib.EndAccess();
    // Logical (1, 2) is the DIB's (0, 0); the clip keeps DIB pixels (1, 1)-(13, 10).
    HDC dc = dib.GetCanvas()->GetHandle();
    // The origin has to be set before the clip, because IntersectClipRect takes logical
    // coordinates. With origin (1, 2) the logical (2, 3)-(14, 12) becomes (1, 1)-(13, 10); in the
    // other order the clip would land one column and two rows away.
    SetWindowOrgEx(dc, 1, 2, nullptr);
    IntersectClipRect(dc, 2, 3, 14, 12);
    const TRect dest(c.At, FW, FH);
    image.Draw(dib.GetCanvas(), dest, 1, true, c.Alpha);

    // GetPixels is handed to cairo as it is, so the pixels must be in unpacked form first. The
    // surface only refers to that memory, and the image has to outlive it.
    image.CheckUnpacked();
    cairo_surface_t* from = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.GetPixels()),
                                                                CAIRO_FORMAT_ARGB32, FW * 2, FH, FW * 2 * 4);
    cairo_surface_t* to = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(expected.data()),
                                                              CAIRO_FORMAT_ARGB32, DW, DH, DW * 4);
    cairo_t* cr = cairo_create(to);
    // This clip is given in bitmap coordinates, so it comes before the translation. The frame's
    // own clip below is logical and comes after it.
    cairo_rectangle(cr, 1, 1, 12, 9);
    cairo_clip(cr);
    cairo_translate(cr, -1, -2);
    cairo_rectangle(cr, dest.Left, dest.Top, FW, FH);
    cairo_clip(cr);
    // Shifting the source left by one frame width puts column 7 of the picture, the start of frame
    // 1, at the target's left edge. The clip on the target keeps frame 0 from being painted to the
    // left of it.
    cairo_set_source_surface(cr, from, dest.Left - FW, dest.Top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr, c.Alpha / 255.0);
    // The context and both surfaces are released before the buffer is read, so cairo has finished
    // writing to it.
    cairo_destroy(cr);
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);

    dib.BeginAccess();
    for (Integer i = 0; i < DW * DH; ++i) {
      uint32_t got;
      std::memcpy(&got, &dib.GetColors()[i], 4);
      // ASSERT ends the test at the first wrong pixel, so one bad blend does not print up to 192
      // messages.
      ASSERT_EQ(got, expected[size_t(i)]) << "at " << i % DW << "," << i / DW << " case " << c.At.X << "," << c.At.Y
                                          << " alpha " << int(c.Alpha) << " mode " << c.Mode;
    }
  }
}

// A stretched frame blends the source pixels cairo's nearest filter picks, pixel for pixel: long
// stretches and shrinks of either axis (where pixman's rounding of the scale shows), window
// origins, the constant alpha, and a clip that cuts the destination.
TEST(ZclSkinImage, StretchedPartsBlendAsCairoPaintsThem) {
  uint32_t seed = 54321;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto premultiplied = [&next] {
    // Gives a third of the pixels full alpha and clears about half of the rest, leaving the others
    // with an odd partial alpha. Opaque, clear and blended pixels thus meet within one stretched
    // row.
    const uint32_t v = next(), a = v % 3 == 0 ? 255 : (v >> 24) % 2 == 0 ? 0 : v >> 24;
    auto c = [a](uint32_t x) { return (x & 0xFF) * a / 255; };
    return (a << 24) | (c(v >> 16) << 16) | (c(v >> 8) << 8) | c(v);
  };
  // SW and SH are the source size, Dest is in logical coordinates, and Origin is the window origin
  // that is subtracted from them. Clip limits the paint to the first three logical rows.
  struct TCase {
    Integer SW, SH;
    TRect Dest;
    TPoint Origin;
    Byte Alpha;
    bool Clip;
  };
  // Chosen extremes: 40 columns onto 1896, 2 onto 999, and a shrink of 50 x 9 onto 13 x 4.
  // Negative corners and origins are included, and one case is repeated with a clip.
  std::vector<TCase> cases = {
      {40, 3, TRect(12, 1, 1908, 5), {0, 0}, 255, false},   {3, 40, TRect(1, 12, 6, 1068), {0, 0}, 255, false},
      {64, 5, TRect(-3, 0, 1290, 7), {-5, -1}, 128, false}, {7, 64, TRect(2, 4, 6, 1201), {-2, 3}, 255, false},
      {2, 1, TRect(0, 0, 999, 5), {0, 0}, 255, false},      {50, 9, TRect(4, 2, 17, 6), {1, 1}, 200, false},
      {40, 3, TRect(12, 1, 1908, 5), {0, 0}, 255, true},    {13, 6, TRect(300, 1, 1313, 8), {-7, 0}, 1, false},
  };
  // Even rounds stretch the width and odd ones the height, to between 700 and 1999 pixels. The
  // other axis gets 6 to 11 pixels, which may shrink or enlarge a source of up to 49.
  for (int k = 0; k < 60; ++k) {
    const bool wide = k % 2 == 0;
    const Integer sw = 2 + Integer(next() % 48), sh = 1 + Integer(next() % 48);
    const Integer x = Integer(next() % 40) - 8, y = Integer(next() % 4);
    const Integer along = 700 + Integer(next() % 1300), across = 6 + Integer(next() % 6);
    // Items in braces are evaluated from left to right, so the calls to next keep their order and
    // the cases are the same with any compiler. About one case in four gets a random alpha, the
    // others 255.
    cases.push_back({sw,
                     sh,
                     wide ? TRect(x, y, x + along, y + across) : TRect(y, x, y + across, x + along),
                     {Integer(next() % 5), Integer(next() % 5)},
                     Byte(next() % 4 == 0 ? next() : 255),
                     false});
  }
  for (const TCase& c : cases) {
    std::vector<TZCLPixel32> pixels(size_t(c.SW) * c.SH);
    for (TZCLPixel32& p : pixels) {
      const uint32_t v = premultiplied();
      std::memcpy(&p, &v, 4);
    }
    TZCLSkinImage image;
    image.LoadFromBits(pixels.data(), c.SW, c.SH);
    image.SetAlphaFormat(true);
    // The bitmap extends 8 pixels past the target's right and bottom, so paint beyond the edge
    // would show. The spare strip also takes up the negative origins: origin -7 moves the target 7
    // pixels to the right and it still fits.
    const Integer dw = std::max<Integer>(c.Dest.Right, 8) + 8, dh = std::max<Integer>(c.Dest.Bottom, 8) + 8;
    TZCLDib got(dw, dh), expected(dw, dh);
    got.BeginAccess();
    expected.BeginAccess();
    for (Integer i = 0; i < dw * dh; ++i) {
      const uint32_t v = premultiplied();
      std::memcpy(&got.GetColors()[i], &v, 4);
      std::memcpy(&expected.GetColors()[i], &v, 4);
    }
    got.EndAccess();
    expected.EndAccess();
    // Both bitmaps get the same origin and clip through their device contexts. The cairo code
    // below sets neither itself and depends on BeginCairo to carry them over.
    for (TZCLDib* dib : {&got, &expected}) {
      HDC dc = dib->GetCanvas()->GetHandle();
      SetWindowOrgEx(dc, c.Origin.X, c.Origin.Y, nullptr);
      // The clipped case has a target from row 1 to row 5, so only rows 1 and 2 are painted.
      if (c.Clip) IntersectClipRect(dc, 0, 0, dw, 3);
    }
    image.Draw(got.GetCanvas(), c.Dest, 0, true, c.Alpha);

    image.CheckUnpacked();
    cairo_surface_t* from = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.GetPixels()),
                                                                CAIRO_FORMAT_ARGB32, c.SW, c.SH, c.SW * 4);
    cairo_surface_t* part = cairo_surface_create_for_rectangle(from, 0, 0, c.SW, c.SH);
    cairo_t* cr = detail::BeginCairo(expected.GetCanvas()->GetHandle());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    cairo_matrix_t m, scale;
    // A pattern matrix maps target points back to source points: first subtract the target corner,
    // then scale by source size over target size. For 40 columns onto 12 to 1908, x = 960 gives
    // 948 * 40 / 1896 = 20. The order of the factors in the multiplication matters, as the first
    // is applied first.
    cairo_matrix_init_translate(&m, -c.Dest.Left, -c.Dest.Top);
    cairo_matrix_init_scale(&scale, double(c.SW) / c.Dest.Width(), double(c.SH) / c.Dest.Height());
    cairo_matrix_multiply(&m, &m, &scale);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    // Sampling positions that round to just outside the picture take its edge pixel. Without this
    // they would read as transparent at the target's border.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, c.Dest.Left, c.Dest.Top, c.Dest.Width(), c.Dest.Height());
    cairo_clip(cr);
    cairo_set_source(cr, pattern);
    cairo_paint_with_alpha(cr, c.Alpha / 255.0);
    cairo_pattern_destroy(pattern);
    // Closes the context that BeginCairo opened on this device context, before the bitmap's pixels
    // are read.
    detail::EndCairo(expected.GetCanvas()->GetHandle(), cr);
    cairo_surface_destroy(part);
    cairo_surface_destroy(from);

    got.BeginAccess();
    expected.BeginAccess();
    for (Integer i = 0; i < dw * dh; ++i) {
      uint32_t a, b;
      std::memcpy(&a, &got.GetColors()[i], 4);
      std::memcpy(&b, &expected.GetColors()[i], 4);
      ASSERT_EQ(a, b) << "at " << i % dw << "," << i / dw << " source " << c.SW << "x" << c.SH << " onto "
                      << c.Dest.Left << "," << c.Dest.Top << "," << c.Dest.Right << "," << c.Dest.Bottom << " origin "
                      << c.Origin.X << "," << c.Origin.Y << " alpha " << int(c.Alpha);
    }
  }
}

TEST(ZclSkinImage, DormantAndEquality) {
  TZCLSkinImage small, big;
  // 15 x 15 is 225 pixels, below the 256 from which an image is packed, so the Dormant call leaves
  // it unpacked.
  FillImage(small, 15, 15, {1, 2, 3, 255});
  small.Dormant();
  EXPECT_FALSE(small.IsDormant());
  std::vector<TZCLPixel32> pixels(256);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = {Byte(i), Byte(i * 3), 7, 255};
  big.LoadFromBits(pixels.data(), 16, 16);
  TZCLSkinImage copy;
  // The copy is taken while the source is still unpacked. It stays so, and later serves as the
  // reference for the pixels that come back from packing.
  copy.Assign(&big);
  EXPECT_TRUE(copy.Equals(&big));
  big.Dormant();
  EXPECT_TRUE(big.IsDormant());
  EXPECT_FALSE(big.HasPixels());
  EXPECT_FALSE(big.Equals(&copy));  // a dormant image never equals an unpacked one
  TZCLSkinImage dormantCopy;
  dormantCopy.Assign(&big);
  EXPECT_TRUE(dormantCopy.IsDormant());
  EXPECT_TRUE(dormantCopy.Equals(&big));
  TZCLPixel32 p{};
  // Reading a pixel is enough to unpack the image. Pixel 5 has green 5 * 3 = 15, and the whole
  // image equals the copy again, so packing lost nothing.
  ASSERT_TRUE(big.GetPixel(5, 0, p));  // unpacks
  EXPECT_EQ(p.G, 15);
  EXPECT_TRUE(big.Equals(&copy));
  TZCLSkinImage e1, e2;
  // Two empty images do not count as equal, so Equals cannot be used to test for emptiness.
  EXPECT_FALSE(e1.Equals(&e2));
}

// Copies the stream's whole content whatever its position, so it can follow a save without a
// rewind.
std::vector<Byte> Bytes(TBytesStream& Stream) {
  const Byte* data = static_cast<const Byte*>(Stream.GetMemory());
  return std::vector<Byte>(data, data + Stream.GetSize());
}

// Lists the chunk names in file order. The header is 16 bytes with the chunk count at offset 12;
// each chunk then has a 4 byte name, a 4 byte size and its payload. Data must hold at least the
// header, as the count is read without a check.
std::vector<std::string> ChunkIds(const std::vector<Byte>& Data, Integer* Count = nullptr) {
  std::vector<std::string> ids;
  Integer count;
  std::memcpy(&count, Data.data() + 12, 4);
  if (Count) *Count = count;
  size_t at = 16;
  // Stops at the declared count or where no further chunk header fits. Count can therefore exceed
  // the number of names returned when a file is cut short.
  for (Integer i = 0; i < count && at + 8 <= Data.size(); ++i) {
    ids.emplace_back(reinterpret_cast<const char*>(Data.data() + at), 4);
    Integer size;
    std::memcpy(&size, Data.data() + at + 4, 4);
    // Steps over the name, the size field and the payload to the next chunk.
    at += 8 + size_t(size);
  }
  return ids;
}

TEST(ZclSkinImageFile, ChunksByPixelCount) {
  struct {
    Integer W, H;
    std::vector<std::string> Ids;
  } cases[] = {
      {16, 16, {"bitz", "draw", "layt", "ifam"}},
      {15, 16, {"bits", "draw", "layt", "ifam"}},
      {0, 0, {"draw", "layt", "ifam"}},
  };
  for (const auto& c : cases) {
    TZCLSkinImage image;
    std::vector<TZCLPixel32> pixels(size_t(c.W) * c.H);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = {Byte(i), 0, Byte(i / 2), Byte(i % 3 == 0 ? 0 : 200)};
    image.LoadFromBits(pixels.data(), c.W, c.H);
    // Each side has its own number here and in the content offsets, so two sides swapped on the
    // way through the stream would show.
    image.SetMargins({1, 2, 3, 4});
    image.SetStretchMode(isTile);
    image.SetContentOffsets({5, 6, 7, 8});
    image.SetTiledAreas({1, 1, 3, 1});
    image.SetTiledAreasMode(tpmVertical);
    image.SetHitTestMask(ihtmMask);
    image.SetLayout(ilVertical);
    if (c.W == 0) {
      // An image cleared after it had frames keeps its frame count.
      std::vector<TZCLPixel32> some(16);
      image.LoadFromBits(some.data(), 4, 4);
      image.SetFrameCount(2);
      image.Clear();
    } else {
      // The count comes after the pixels, since it is limited by the size of the picture at the
      // time it is set.
      image.SetFrameCount(2);
    }
    TBytesStream stream;
    image.SaveToStream(stream);
    const std::vector<Byte> data = Bytes(stream);
    ASSERT_GE(data.size(), 16u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data()), 8), "ZCLIMG32");
    EXPECT_EQ(data[8], 1);
    Integer count;
    EXPECT_EQ(ChunkIds(data, &count), c.Ids) << c.W;
    EXPECT_EQ(count, Integer(c.Ids.size()));

    stream.SetPosition(0);
    TZCLSkinImage back;
    back.LoadFromStream(stream);
    // Loading must stop exactly behind the last chunk, so that data following the image in the
    // same stream can still be read.
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    EXPECT_EQ(back.GetWidth(), c.W);
    EXPECT_EQ(back.GetMargins(), TRect(1, 2, 3, 4));
    EXPECT_EQ(back.GetStretchMode(), isTile);
    EXPECT_EQ(back.GetContentOffsets(), TRect(5, 6, 7, 8));
    EXPECT_EQ(back.GetTiledAreas(), (TZCLSkinImageTiledAreas{1, 1, 3, 1}));
    EXPECT_EQ(back.GetTiledAreasMode(), tpmVertical);
    EXPECT_EQ(back.GetHitTestMask(), ihtmMask);
    EXPECT_EQ(back.GetLayout(), ilVertical);
    EXPECT_EQ(back.GetFrameCount(), 2);  // an empty image keeps its count too
    // The 16 x 16 image loads packed while the original is unpacked, and the two forms never
    // compare equal. Both are unpacked first.
    back.CheckUnpacked();
    image.CheckUnpacked();
    // The 0 x 0 case is left out because empty images are not equal to each other.
    if (c.W > 0) {
      EXPECT_TRUE(back.Equals(&image));
    }
  }
}

TEST(ZclSkinImageFile, UnknownChunksAndDeclaredSizes) {
  TZCLSkinImage image;
  std::vector<TZCLPixel32> pixels(6, {1, 2, 3, 255});
  image.LoadFromBits(pixels.data(), 3, 2);
  image.SetMargins({1, 0, 1, 0});
  TBytesStream stream;
  image.SaveToStream(stream);
  std::vector<Byte> data = Bytes(stream);
  // Insert an unknown chunk of 10 bytes after "draw", and grow "bits" by 4 stray bytes.
  const size_t bitsSize = 12 + 6 * 4;
  std::vector<Byte> patched(data.begin(), data.begin() + 16 + 8 + bitsSize);
  for (Byte b : {9, 9, 9, 9}) patched.push_back(b);
  Integer grown = Integer(bitsSize + 4);
  // The size field of the first chunk lies at offset 20, behind the header and the name. It
  // becomes 40, so the stray bytes count as payload and the loader has to skip them by the
  // declared size.
  std::memcpy(patched.data() + 16 + 4, &grown, 4);
  // "draw" has an 8 byte header and 5 bytes of payload, so it ends at 60 + 13 = 73 in the saved
  // data.
  const size_t drawEnd = 16 + 8 + bitsSize + 8 + 5;
  patched.insert(patched.end(), data.begin() + 16 + 8 + bitsSize, data.begin() + drawEnd);
  // A chunk like the others: four letters of name, the size 10 in little-endian order, then ten
  // payload bytes.
  for (int b : {120, 121, 122, 119, 10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) patched.push_back(Byte(b));  // "xyzw"
  patched.insert(patched.end(), data.begin() + drawEnd, data.end());
  // The count rises from 4 to 5 with the added chunk. If it stayed at 4, the last real chunk would
  // not be read.
  Integer count = 5;
  std::memcpy(patched.data() + 12, &count, 4);
  TBytesStream in(TBytes(patched.begin(), patched.end()));
  TZCLSkinImage back;
  back.LoadFromStream(in);
  // Margins are stored behind the unknown chunk, so finding them shows that the loader stepped
  // over it correctly.
  EXPECT_EQ(back.GetMargins(), TRect(1, 0, 1, 0));
  EXPECT_TRUE(back.Equals(&image));
}

// A "ZCLIMG32" file of the given chunks.
std::vector<Byte> file(std::initializer_list<std::vector<Byte>> Chunks) {
  std::vector<Byte> d = {'Z', 'C', 'L', 'I', 'M', 'G', '3', '2', 1, 0, 0, 0};
  const Integer n = Integer(Chunks.size());
  d.insert(d.end(), reinterpret_cast<const Byte*>(&n), reinterpret_cast<const Byte*>(&n) + 4);
  for (const auto& c : Chunks) d.insert(d.end(), c.begin(), c.end());
  return d;
}
// The size written is the payload's true length. Tests that need a false size put it in a field
// inside the payload. Id must have at least four characters.
std::vector<Byte> chunk(const char* Id, std::vector<Byte> Payload) {
  std::vector<Byte> c(Id, Id + 4);
  const Integer size = Integer(Payload.size());
  c.insert(c.end(), reinterpret_cast<const Byte*>(&size), reinterpret_cast<const Byte*>(&size) + 4);
  c.insert(c.end(), Payload.begin(), Payload.end());
  return c;
}
// The parameter is a copy, so its bytes can be read in place; they come out in the machine's own
// order.
std::vector<Byte> i32(Integer v) {
  return std::vector<Byte>(reinterpret_cast<Byte*>(&v), reinterpret_cast<Byte*>(&v) + 4);
}
// Joins fields into one payload. An item written {0} is a single zero byte, while i32(0) is four.
std::vector<Byte> cat(std::initializer_list<std::vector<Byte>> Parts) {
  std::vector<Byte> r;
  for (const auto& p : Parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// Crafted chunks fail cleanly: sizes that do not hold their pixels, huge frame counts, huge
// dimensions, packed data that is not what it says.
TEST(ZclSkinImageFile, CraftedFilesFailCleanly) {
  std::vector<Byte> layt = cat({{0}, i32(100000000), std::vector<Byte>(33, 0), i32(0), i32(0), i32(0), i32(0)});
  std::vector<Byte> garbage = {1, 2, 3, 4, 5, 6, 7, 8};
  // 1000 x 1000 would need 4,000,000 bytes of pixels and the chunk has none. 65536 x 65536 is
  // 2^32, which wraps to 0 in 32 bit arithmetic, so a size check done in that width would let it
  // through.
  const std::vector<std::vector<Byte>> files = {
      file({chunk("bits", cat({i32(0), i32(1000), i32(1000)}))}),             // pixels not in the chunk
      file({chunk("bits", cat({i32(0), i32(65536), i32(65536), garbage}))}),  // dimensions beyond the cap
      file({chunk("bits", cat({i32(0), i32(-4), i32(4)}))}),
      file({chunk("bitz", cat({i32(0), i32(20), i32(20), i32(1000), garbage}))}),  // packed size beyond the chunk
      file({chunk("layt", layt)}),                                                 // absurd frame count
      file({chunk("ifam", cat({{0}, i32(0)}))}),                                   // states missing
  };
  for (const auto& f : files) {
    TBytesStream in(TBytes(f.begin(), f.end()));
    TZCLSkinImage image;
    EXPECT_ANY_THROW(image.LoadFromStream(in));
  }
  // Fewer than 12 bytes: empty, no error.
  TBytesStream tiny(TBytes{'Z', 'C'});
  TZCLSkinImage image;
  image.LoadFromStream(tiny);
  EXPECT_TRUE(image.Empty());
}

// Saved without packing (as the project's fingerprint writes every image), a packed image writes
// the pixels its unpacked twin writes and stays packed.
TEST(ZclSkinImageFile, APackedImageSavedUnpackedWritesItsPixelsAndStaysPacked) {
  std::vector<TZCLPixel32> pixels(64 * 32);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = {Byte(i), Byte(i / 7), Byte(i * 5), 255};
  TZCLSkinImage packed, unpacked;
  unpacked.LoadFromBits(pixels.data(), 64, 32);
  // As a skin's images load: packed, with what drawing needs to know of them.
  TBytesStream file;
  unpacked.SaveToStream(file);
  file.SetPosition(0);
  packed.LoadFromStream(file);
  ASSERT_TRUE(packed.IsDormant());
  const TZCLSkinImageCompression level = ZCLSkinImageCompression;
  // With no compression the save writes raw "bits" even for an image held packed, which makes the
  // two streams comparable byte for byte.
  ZCLSkinImageCompression = sicNone;
  TBytesStream fromPacked, fromUnpacked;
  packed.SaveToStream(fromPacked);
  unpacked.SaveToStream(fromUnpacked);
  // The setting is shared by the whole process. It is put back before the checks, since a failing
  // ASSERT leaves the function and would carry the change into later tests.
  ZCLSkinImageCompression = level;
  EXPECT_EQ(Bytes(fromPacked), Bytes(fromUnpacked));
  EXPECT_EQ(ChunkIds(Bytes(fromPacked))[0], "bits");
  EXPECT_TRUE(packed.IsDormant());
  TZCLPixel32 p{};
  ASSERT_TRUE(packed.GetPixel(10, 1, p));
  // Pixel (10, 1) of a 64 wide picture is index 1 * 64 + 10 = 74.
  EXPECT_EQ(p.R, pixels[74].R);
}

// The frame states a file carries are worked out again from its pixels: a stale "ifam" that calls
// an opaque red frame transparent neither hides the frame nor is saved again. A packed image is
// analysed without being unpacked.
TEST(ZclSkinImageFile, StoredFrameStatesAreWorkedOutAgainFromThePixels) {
  // 4 x 4 is 16 pixels and stays raw; 32 x 32 is 1024 and is packed. The states have to be worked
  // out on either path.
  for (const Integer side : {4, 32}) {  // written raw, and packed
    std::vector<TZCLPixel32> pixels(size_t(side) * side, {0, 0, 255, 255});
    TZCLSkinImage original;
    original.LoadFromBits(pixels.data(), side, side);
    TBytesStream saved;
    original.SaveToStream(saved);
    std::vector<Byte> data = Bytes(saved);
    std::fill(data.end() - 8, data.end(), 0);  // "ifam" ends with the frame's two states
    TBytesStream stale(TBytes(data.begin(), data.end()));
    TZCLSkinImage image;
    image.LoadFromStream(stale);
    EXPECT_EQ(image.IsDormant(), side == 32);
    EXPECT_EQ(image.GetFrameInfo(0), 0xFFFF0000u) << side;
    EXPECT_EQ(image.GetInnerFrameInfo(0), 0xFFFF0000u) << side;
    EXPECT_EQ(image.IsDormant(), side == 32) << "analysed, not unpacked";
    TBytesStream again;
    image.SaveToStream(again);
    // The second save equals the first, from before the states were blanked, so the stale values
    // did not survive the load.
    EXPECT_EQ(Bytes(again), Bytes(saved)) << side;

    // Drawn straight after loading, the frame shows.
    stale.SetPosition(0);
    TZCLSkinImage drawn;
    drawn.LoadFromStream(stale);
    TZCLDib dib(side, side);
    dib.Reset();
    drawn.Draw(dib.GetCanvas(), TRect(0, 0, side, side), 0);
    dib.BeginAccess();
    EXPECT_EQ(dib.GetColors()[0].R, 255) << side;
  }
}

// A fingerprint follows the pixels and the settings, not how the pixels are held: packed at any
// level or unpacked, it is the same, and the packed image stays packed.
TEST(ZclSkinImageFile, FingerprintsFollowThePixelsNotThePacking) {
  // Larger than the blocks the digest hashes at a time.
  std::vector<TZCLPixel32> pixels(300 * 250);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = {Byte(i * 3), Byte(i / 5), Byte(i), 255};
  const auto fingerprint = [](TZCLSkinImage& Image) {
    TBytesStream out;
    Image.SaveFingerprintToStream(out);
    return Bytes(out);
  };
  TZCLSkinImage unpacked, packed;
  unpacked.LoadFromBits(pixels.data(), 300, 250);
  const std::vector<Byte> expected = fingerprint(unpacked);
  for (const TZCLSkinImageCompression level : {sicFastest, sicMaximum}) {
    const TZCLSkinImageCompression previous = ZCLSkinImageCompression;
    ZCLSkinImageCompression = level;
    TBytesStream file;
    unpacked.SaveToStream(file);
    // Restored before the load and its ASSERT, so an early return cannot leave another level in
    // force.
    ZCLSkinImageCompression = previous;
    file.SetPosition(0);
    packed.LoadFromStream(file);
    ASSERT_TRUE(packed.IsDormant());
    EXPECT_EQ(fingerprint(packed), expected);
    EXPECT_TRUE(packed.IsDormant());
  }
  TZCLSkinImage copy;
  copy.Assign(&packed);
  EXPECT_EQ(fingerprint(copy), expected);

  // Equal images hash alike, packed (the packed bytes) or not (the pixels).
  TZCLSkinImage again;
  again.LoadFromBits(pixels.data(), 300, 250);
  EXPECT_EQ(again.GetHashCode(), unpacked.GetHashCode());
  TZCLSkinImage packedAgain;
  packedAgain.Assign(&packed);
  EXPECT_EQ(packedAgain.GetHashCode(), packed.GetHashCode());

  // Flips the lowest bit of one green value at byte offset 280,000, near the end of the data. A
  // digest that covered only the first blocks would miss it.
  pixels[70000].G ^= 1;
  TZCLSkinImage changed;
  changed.LoadFromBits(pixels.data(), 300, 250);
  EXPECT_NE(fingerprint(changed), expected);
  EXPECT_NE(changed.GetHashCode(), again.GetHashCode());
  // The changed image is fingerprinted once unpacked and once packed, so the difference must show
  // on both paths.
  changed.Dormant();
  EXPECT_NE(fingerprint(changed), expected);
  // The pixels are untouched here; a changed margin alone must alter the fingerprint.
  unpacked.SetMargins(TRect(1, 1, 1, 1));
  EXPECT_NE(fingerprint(unpacked), expected);
}

// Packed pixels that do not unpack raise when first needed and leave the image empty.
TEST(ZclSkinImageFile, PackedPixelsThatDoNotUnpackLeaveAnEmptyImage) {
  const std::vector<Byte> garbage = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<Byte> dict = {0x78, 0xBB, 0, 0, 0, 1, 0x4B, 0x4C, 0x4A, 0x06, 0x00};
  // A sound zlib stream of 15 rows, 960 bytes, while the file will claim 16 x 16, or 1024. The
  // stream of 17 rows below errs the other way with 1088. Neither gives a zlib error, so only the
  // length can reveal them.
  const TBytes short16x16 = ZCompress(std::vector<Byte>(16 * 15 * 4, 7).data(), 16 * 15 * 4);
  const std::vector<Byte> wrongSize(short16x16.begin(), short16x16.end());
  const TBytes long16x16 = ZCompress(std::vector<Byte>(16 * 17 * 4, 7).data(), 16 * 17 * 4);
  std::vector<Byte> whole(16 * 16 * 4);
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = Byte(i * 7 + i / 64);
  const TBytes packed16x16 = ZCompress(whole.data(), whole.size());
  const std::vector<Byte> cut(packed16x16.begin(), packed16x16.begin() + std::ptrdiff_t(packed16x16.size() / 2));
  // A zlib stream ends with a 4 byte checksum. Dropping two bytes leaves the pixels whole but the
  // stream unfinished, whereas the next case finishes with a checksum that does not match.
  const std::vector<Byte> noChecksum(packed16x16.begin(), packed16x16.end() - 2);
  std::vector<Byte> badChecksum(packed16x16.begin(), packed16x16.end());
  badChecksum.back() ^= 1;
  struct {
    const char* Label;
    std::vector<Byte> Packed;
    const char16_t* Zlib;  // the zlib error's message, or none for a wrong pixel count
  } cases[] = {
      {"damaged", garbage, u"data error"},
      {"preset dictionary", dict, u"need dictionary"},
      {"too few pixels", wrongSize, nullptr},
      {"too many pixels", std::vector<Byte>(long16x16.begin(), long16x16.end()), nullptr},
      {"cut in half", cut, nullptr},
      {"checksum cut off", noChecksum, nullptr},
      {"wrong checksum", badChecksum, u"data error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::vector<Byte> data =
        file({chunk("bitz", cat({i32(0), i32(16), i32(16), i32(Integer(c.Packed.size())), c.Packed}))});
    TBytesStream in(TBytes(data.begin(), data.end()));
    // Whether the pixels are drawn or fingerprinted first.
    for (const bool drawn : {true, false}) {
      in.SetPosition(0);
      TZCLSkinImage image;
      // Loading only stores the packed bytes, so it succeeds and the image reports its declared
      // width. The error is due at the first use of the pixels.
      image.LoadFromStream(in);
      EXPECT_TRUE(image.IsDormant());
      EXPECT_EQ(image.GetWidth(), 16);
      TZCLPixel32 p{};
      try {
        if (drawn) {
          image.GetPixel(0, 0, p);
        } else {
          TBytesStream fingerprint;
          image.SaveFingerprintToStream(fingerprint);
        }
        // Reached when nothing was raised. ADD_FAILURE does not leave the test, so the checks for
        // an empty image still run.
        ADD_FAILURE() << "no error";
      } catch (const EZLibDecompressError& e) {
        // A null Zlib makes the condition false before the messages are compared, so a zlib error
        // in a case that expects a wrong length is reported as a failure.
        EXPECT_TRUE(c.Zlib && e.GetMessage() == c.Zlib) << StringToUTF8(e.GetMessage());
      } catch (const EZCLSkinImageException& e) {
        EXPECT_FALSE(c.Zlib);
        EXPECT_EQ(e.GetMessage(), u"Dormant data has been corrupted");
      }
      EXPECT_TRUE(image.Empty());
      EXPECT_EQ(image.GetWidth(), 0);
      EXPECT_EQ(image.GetHeight(), 0);
      // After the failed unpacking the bad bytes are gone: a second read returns false and does
      // not raise again.
      EXPECT_FALSE(image.GetPixel(3, 3, p));
      TBytesStream out;
      image.SaveToStream(out);
      EXPECT_EQ(ChunkIds(Bytes(out)), (std::vector<std::string>{"draw", "layt", "ifam"}));
    }
  }
}

// Bytes after the packed pixels' zlib stream are not part of it: the pixels unpack, whether drawn
// or fingerprinted first, as they do without those bytes.
TEST(ZclSkinImageFile, BytesAfterThePackedPixelsAreIgnored) {
  std::vector<TZCLPixel32> pixels(300 * 250);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = {Byte(i * 3), Byte(i / 5), Byte(i), 255};
  const TBytes packed = ZCompress(pixels.data(), pixels.size() * 4);
  // The declared packed size includes the extra bytes, so they lie inside the chunk and only the
  // end of the zlib stream tells them apart from pixels.
  const auto fileOf = [](const std::vector<Byte>& Packed) {
    const std::vector<Byte> data =
        file({chunk("bitz", cat({i32(0), i32(300), i32(250), i32(Integer(Packed.size())), Packed}))});
    return TBytes(data.begin(), data.end());
  };
  const auto fingerprint = [](TZCLSkinImage& Image) {
    TBytesStream out;
    Image.SaveFingerprintToStream(out);
    return Bytes(out);
  };
  std::vector<Byte> trailing(packed.begin(), packed.end());
  TBytesStream plainFile(fileOf(trailing));
  TZCLSkinImage plain;
  plain.LoadFromStream(plainFile);
  const std::vector<Byte> expected = fingerprint(plain);
  // The reference file was built before this insertion and holds the bare stream.
  trailing.insert(trailing.end(), {0x78, 0x9C, 0xFF, 0xFF, 1, 2, 3});
  for (const bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "drawn" : "fingerprinted");
    TBytesStream in(fileOf(trailing));
    TZCLSkinImage image;
    image.LoadFromStream(in);
    ASSERT_TRUE(image.IsDormant());
    TZCLPixel32 p{}, q{};
    if (drawn) {
      // The last pixel of the picture shows that unpacking ran to the end. In the other round
      // nothing is read first, so the fingerprint meets the image still packed.
      ASSERT_TRUE(image.GetPixel(299, 249, p));
      ASSERT_TRUE(plain.GetPixel(299, 249, q));
      EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);
    }
    EXPECT_EQ(fingerprint(image), expected);
    ASSERT_TRUE(image.GetPixel(10, 1, p));
    ASSERT_TRUE(plain.GetPixel(10, 1, q));
    EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);
  }
}

// A width or height of 0 is an empty image, whichever pixel chunk says so, and stays one through a
// save.
TEST(ZclSkinImageFile, AZeroWidthOrHeightIsAnEmptyImage) {
  // Packing nothing still gives a complete zlib stream, so the "bitz" cases have valid data that
  // unpacks to zero bytes.
  const TBytes packed = ZCompress(nullptr, 0);
  const std::vector<Byte> none(packed.begin(), packed.end());
  for (const char* kind : {"bits", "bitz"}) {
    for (const auto& [w, h] : {std::pair<Integer, Integer>{7936, 0}, {0, 12}, {0, 0}}) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(w) + " x " + std::to_string(h));
      const std::vector<Byte> payload = std::string(kind) == "bits"
                                            ? cat({i32(0), i32(w), i32(h)})
                                            : cat({i32(0), i32(w), i32(h), i32(Integer(none.size())), none});
      const std::vector<Byte> data = file({chunk(kind, payload)});
      TBytesStream in(TBytes(data.begin(), data.end()));
      TZCLSkinImage image;
      image.LoadFromStream(in);
      EXPECT_TRUE(image.Empty());
      // A file of 7936 x 0 must report a width of 0 as well; a leftover width would be written by
      // the next save.
      EXPECT_EQ(image.GetWidth(), 0);
      EXPECT_EQ(image.GetHeight(), 0);
      TBytesStream out;
      image.SaveToStream(out);
      out.SetPosition(0);
      TZCLSkinImage back;
      back.LoadFromStream(out);
      EXPECT_EQ(back.GetWidth(), 0);
      EXPECT_EQ(back.GetHeight(), 0);
    }
  }
}

TEST(ZclSkinImageFile, LegacyRecords) {
  // Builds an old style file: 8 bytes of signature, 4 of version, a 58 byte record, the pixels,
  // then one byte per frame for "ZSEIMG32" only, and the content offsets if asked for.
  auto record = [](const char* Signature, Integer W, Integer H, Integer Frames, Byte Stretch, Byte HasAlpha,
                   bool Offsets) {
    std::vector<Byte> d(Signature, Signature + 8);
    for (Byte b : {1, 0, 0, 0}) d.push_back(b);
    // The record is packed without padding, so fields such as the frame count at 6 and the width
    // at 50 are not aligned. They are copied with memcpy for that reason.
    std::vector<Byte> rec(58, 0);
    const Integer bytes = W * H * 4;
    std::memcpy(rec.data(), &bytes, 4);
    rec[5] = HasAlpha;
    std::memcpy(rec.data() + 6, &Frames, 4);
    rec[32] = Stretch;
    std::memcpy(rec.data() + 50, &W, 4);
    std::memcpy(rec.data() + 54, &H, 4);
    d.insert(d.end(), rec.begin(), rec.end());
    for (Integer i = 0; i < W * H; ++i)
      for (Byte b : {Byte(255), Byte(0), Byte(i == 0 ? 255 : 0), Byte(0)}) d.push_back(b);  // first pixel magenta
    // One byte per frame that fits, not per frame declared: 4 frames on a width of 2 give 2 bytes.
    // A loader that skipped 4 would run into the offsets.
    if (std::strcmp(Signature, "ZSEIMG32") == 0)
      for (Integer i = 0; i < std::min(Frames, W); ++i) d.push_back(0xEE);
    if (Offsets)
      for (Integer v : {1, 2, 3, 4}) d.insert(d.end(), reinterpret_cast<Byte*>(&v), reinterpret_cast<Byte*>(&v) + 4);
    return d;
  };
  // The stretch byte depends on the signature: 1 is isStretch in the first format and isTile in
  // the second.
  struct {
    const char* Signature;
    Byte Stretch;
    TZCLStretchMode Expected;
  } stretches[] = {
      {"VaRuzEdu", 3, isCenter}, {"VaRuzEdu", 1, isStretch}, {"VaRuzEdu", 0, isStretch}, {"ZSEIMG32", 1, isTile}};
  for (const auto& s : stretches) {
    const std::vector<Byte> d = record(s.Signature, 2, 2, 1, s.Stretch, 1, false);
    TBytesStream in(TBytes(d.begin(), d.end()));
    TZCLSkinImage image;
    image.LoadFromStream(in);
    EXPECT_EQ(image.GetStretchMode(), s.Expected) << s.Signature << int(s.Stretch);
    EXPECT_EQ(image.GetContentOffsets(), TRect());  // no offsets at the end
  }
  // Frame count 4 on a 2-pixel-wide image: clamped to 2, two bytes skipped before the offsets.
  const std::vector<Byte> d = record("ZSEIMG32", 2, 1, 4, 0, 0, true);
  TBytesStream in(TBytes(d.begin(), d.end()));
  TZCLSkinImage image;
  image.LoadFromStream(in);
  EXPECT_EQ(image.GetFrameCount(), 2);
  EXPECT_EQ(image.GetContentOffsets(), TRect(1, 2, 3, 4));
  // The record says no alpha and every alpha is 0: magenta is the key, the rest opaque.
  TZCLPixel32 p{};
  image.GetPixel(0, 0, p);
  EXPECT_EQ(p.A, 0);
  image.GetPixel(1, 0, p);
  EXPECT_EQ(p.A, 255);
  EXPECT_TRUE(image.HasAlpha());
}

TEST(ZclSkinImageFile, PlainPictures) {
  // A transparent PNG spacer survives load and save.
  TZCLImage png;
  const TZCLPixel32 clear[4] = {};
  png.LoadFromBits(clear, 2, 2, afDefined);
  TBytesStream stream;
  png.SaveToStreamAs(stream, TZCLImageFormatPNG::Class());
  stream.SetPosition(0);
  TZCLSkinImage image;
  image.SetFrameCount(1);
  image.LoadFromStream(stream);
  EXPECT_EQ(image.GetWidth(), 2);
  // PNG stores straight alpha, so the loaded picture is not marked premultiplied.
  EXPECT_FALSE(image.GetPremultiplied());
  EXPECT_TRUE(image.HasAlpha());
  TBytesStream saved;
  image.SaveToStream(saved);
  saved.SetPosition(0);
  TZCLSkinImage back;
  back.LoadFromStream(saved);
  TZCLPixel32 p{};
  back.GetPixel(1, 1, p);
  EXPECT_EQ(p.A, 0);
  EXPECT_TRUE(back.HasAlpha());
  // A current header of another version is a plain picture, which no decoder takes.
  const Byte v2[] = {'Z', 'C', 'L', 'I', 'M', 'G', '3', '2', 2, 0, 0, 0, 0, 0, 0, 0};
  TBytesStream bad(TBytes(v2, v2 + sizeof v2));
  EXPECT_ANY_THROW(back.LoadFromStream(bad));
}

TEST(ZclSkinImage, SetFrameSizeStacksFrames) {
  TZCLSkinImage image;
  std::vector<TZCLPixel32> pixels(8);
  for (int i = 0; i < 8; ++i) pixels[size_t(i)] = i % 4 < 2 ? TZCLPixel32{0, 0, 255, 255} : TZCLPixel32{255, 0, 0, 255};
  image.LoadFromBits(pixels.data(), 4, 2);  // two 2x2 frames side by side: red, blue
  image.SetFrameCount(2);
  // Frames of 2 x 2 side by side become 4 x 4 frames stacked in one column, so the picture grows
  // from 4 x 2 to 4 x 8 and the layout turns vertical.
  image.SetFrameSize({4, 4});
  EXPECT_EQ(image.GetLayout(), ilVertical);
  EXPECT_EQ(image.GetFrameCount(), 2);
  EXPECT_EQ(image.GetWidth(), 4);
  EXPECT_EQ(image.GetHeight(), 8);
  TZCLPixel32 p{};
  image.GetPixel(1, 1, p);
  EXPECT_EQ(p.R, 255);
  // Row 6 lies in the second frame, which now covers rows 4 to 7, so it must be blue.
  image.GetPixel(2, 6, p);
  EXPECT_EQ(p.B, 255);
}

}  // namespace

namespace {
// Hostile margins and areas are kept within what any picture could use.
TEST(ZclSkinImageFile, StoredExtentsAreBounded) {
  TZCLSkinImage image;
  std::vector<TZCLPixel32> pixels(4, {1, 1, 1, 255});
  image.LoadFromBits(pixels.data(), 2, 2);
  image.SetMargins({-(1 << 30), 5, 1 << 30, 0});
  TBytesStream stream;
  image.SaveToStream(stream);
  stream.SetPosition(0);
  TZCLSkinImage back;
  back.LoadFromStream(stream);
  // Values beyond 2^20 = 1,048,576 in either direction are cut to that limit with their sign kept,
  // while 5 and 0 pass unchanged.
  EXPECT_EQ(back.GetMargins(), TRect(-(1 << 20), 5, 1 << 20, 0));
  // Works out the frame states once with margins far larger than the 2 x 2 picture; the bounded
  // values must not upset that step.
  back.CheckFramesInfo();
}
}  // namespace
