/*
 * Checks the colour helpers: conversion between colours and text, HSL and HSV conversion,
 * recolouring by a schema, and arithmetic on premultiplied pixels. Inputs and expected values
 * stand side by side, and the helpers are called as static functions, so the tests pass no state
 * to each other. Pixels in braces are written blue, green, red, alpha, while alpha colours read as
 * AARRGGBB, so red is {0, 0, 255, 255} in one notation and 0xFFFF0000 in the other. The last two
 * tests compare tables and row flips with a plain calculation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Colors.h"

namespace {

TEST(ZclGraphicsColors, AlphaColorText) {
  EXPECT_EQ(TAlphaColorHelper::ToString(0x80FF0000), u"80FF0000");
  EXPECT_EQ(TAlphaColorHelper::ToString(claNone), u"None");
  EXPECT_EQ(TAlphaColorHelper::ToString(claDefault), u"Default");
  // Up to six digits are filled with zeros on the right and made opaque, so "F" becomes FF F00000.
  // Seven digits get a leading zero instead, digits after the eighth are dropped, and a character
  // that is no hex digit counts as zero.
  struct {
    const char16_t* Text;
    TAlphaColor Expected;
  } cases[] = {
      {u"FF0000", 0xFFFF0000}, {u"F", 0xFFF00000},          {u"1234567", 0x01234567},
      {u"", claDefault},       {u"80FF0000AB", 0x80FF0000}, {u"zz00ff00", 0x0000FF00},
  };
  for (const auto& c : cases) EXPECT_EQ(TAlphaColorHelper::FromString(c.Text), c.Expected);
  EXPECT_EQ(TAlphaColorHelper::ToARGB(claDefault), 0xFF010203u);
  EXPECT_EQ(TAlphaColorHelper::FromColor(clNone), claNone);
  EXPECT_EQ(TAlphaColorHelper::FromColor(clRed, 0x80), 0x80FF0000u);
  EXPECT_EQ(TAlphaColorHelper::ToColor(0x80FF0000), clRed);
}

TEST(ZclGraphicsColors, ColorText) {
  EXPECT_EQ(ColorToString(clNone), u"None");
  EXPECT_EQ(ColorToString(clRed), u"FF0000");
  EXPECT_EQ(StringToColor(u"#ff8000"), TColor(RGB(0xFF, 0x80, 0)));
  // Three digits are not the web shorthand: they fill the bytes as 0A, BC and a zero blue.
  EXPECT_EQ(StringToColor(u"abc"), TColor(RGB(0x0a, 0xbc, 0)));
  // Empty text is black here, whereas the alpha helper above reads it as claDefault.
  EXPECT_EQ(StringToColor(u""), clBlack);
  EXPECT_EQ(StringToColor(u"None"), clNone);
  EXPECT_EQ(StringToColor(u"clRed"), clRed);
}

TEST(ZclGraphicsColors, HslBytes) {
  // Hue, saturation and lightness all use the scale 0 to 255. Blue at 240 degrees gives 240 / 360
  // * 255 = 170, and half lightness, 127.5, rounds up to 128.
  struct {
    Byte R, G, B, H, S, L;
  } cases[] = {
      {0, 0, 255, 170, 255, 128},
      {255, 0, 0, 0, 255, 128},
      {0, 255, 0, 85, 255, 128},
      {128, 128, 128, 0, 0, 128},
  };
  for (const auto& c : cases) {
    Byte h, s, l;
    TZCLColors::RGBToHSLBytes(c.R, c.G, c.B, h, s, l);
    EXPECT_EQ(h, c.H);
    EXPECT_EQ(s, c.S);
    EXPECT_EQ(l, c.L);
    Byte r, g, b;
    TZCLColors::HSLToRGBBytes(h, s, l, r, g, b);
    // Rounding to three bytes loses precision, so the way back may miss by a few levels.
    EXPECT_NEAR(r, c.R, 3);
    EXPECT_NEAR(g, c.G, 3);
    EXPECT_NEAR(b, c.B, 3);
  }
  // The floating-point version gives the hue in degrees, unlike the byte version.
  Single h, s, v;
  TZCLColors::RGBToHSV(0, 0, 255, h, s, v);
  EXPECT_FLOAT_EQ(h, 240);
  EXPECT_EQ(TZCLColors::HSVToColor(240, 1, 1), clBlue);
}

TEST(ZclGraphicsColors, SchemaRecolouring) {
  EXPECT_FALSE(TZCLColorSchema::FromColor(0xFFFF0000).IsAssigned());  // red has hue 0
  const TZCLColorSchema blue = TZCLColorSchema::FromColor(0xFF0000FF);
  EXPECT_EQ(blue.Hue, 170);
  EXPECT_EQ(blue.Intensity, 100);
  TZCLPixel32 pixels[] = {{255, 0, 255, 10}, {0, 0, 200, 77}};
  TZCLColors::ApplyColorSchemaToPixels(pixels, 2, blue);
  EXPECT_EQ(pixels[0].R, 255);  // magenta key untouched
  EXPECT_EQ(pixels[0].A, 10);
  EXPECT_EQ(pixels[1].A, 77);  // alpha kept
  EXPECT_GT(pixels[1].B, pixels[1].R);
}

TEST(ZclGraphicsColors, PixelArithmetic) {
  TZCLPixel32 p{64, 64, 64, 128};
  // 64 * 255 / 128 is 127.5 and rounds up to 128.
  TZCLColors::Unpremultiply(p);
  EXPECT_EQ(p.B, 128);
  TZCLPixel32 q{255, 255, 255, 128};
  TZCLColors::Premultiply(q);
  EXPECT_EQ(q.B, 128);
  TZCLPixel32 zero{9, 9, 9, 0};
  TZCLColors::Premultiply(zero);
  EXPECT_EQ(zero.B, 0);
  TZCLPixel32 gray{0, 0, 255, 255};
  TZCLColors::Grayscale(&gray, 1, false);
  EXPECT_EQ(gray.A, 128);
  TZCLPixel32 dest{0, 0, 0, 0};
  // The source is already premultiplied, so over an empty pixel its 128 arrives unchanged and is
  // not halved again.
  TZCLColors::AlphaBlendPixel(dest, {0, 0, 128, 128}, 255);
  EXPECT_EQ(dest.R, 128);
  EXPECT_EQ(dest.A, 128);
  TZCLPixel32 flip[] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}};
  // Mirroring both ways reverses the whole array: rows 1 2 and 3 4 become 4 3 and 2 1.
  TZCLColors::Flip(flip, 2, 2, true, true);
  EXPECT_EQ(flip[0].B, 4);
  EXPECT_EQ(flip[3].B, 1);
}

// The tables agree with the rounding of MulDiv for every pair of channel and alpha.
TEST(ZclGraphicsColors, TablesRoundAsMulDiv) {
  const TZCLByteTable& premultiply = TZCLColors::PremultiplyTable();
  const TZCLByteTable& unpremultiply = TZCLColors::UnpremultiplyTable();
  int wrong = 0;
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      // The unpremultiply table is symmetric: the smaller index is taken as the channel and the
      // larger as the alpha, so [64][128] and [128][64] both hold 128.
      const int low = std::min(a, b), high = std::max(a, b);
      const Byte expectPre = static_cast<Byte>(MulDiv(a, b, 255));
      // The test for zero also covers the pair 0, 0, where the divisor would be zero.
      const Byte expectUn = low == 0 ? 0 : static_cast<Byte>(MulDiv(low, 255, high));
      if (premultiply[a][b] != expectPre || unpremultiply[a][b] != expectUn) {
        // Only the first five differences are printed, but all are counted.
        if (++wrong <= 5)
          ADD_FAILURE() << a << "," << b << ": " << int(premultiply[a][b]) << " " << int(unpremultiply[a][b])
                        << ", expected " << int(expectPre) << " " << int(expectUn);
      }
    }
  EXPECT_EQ(wrong, 0);
}

// Rows of every length up to a few pairs from each end, odd and even, mirror pixel for pixel.
TEST(ZclGraphicsColors, FlipMirrorsEveryRowLength) {
  constexpr Integer height = 3;
  for (Integer width = 1; width <= 11; ++width) {
    std::vector<TZCLPixel32> pixels(size_t(width * height));
    // Each channel follows its own pattern, so a mixed-up channel shows as well as a misplaced
    // pixel.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = {Byte(i), Byte(i * 7), Byte(i * 13), Byte(255 - i)};
    std::vector<TZCLPixel32> mirrored = pixels;
    TZCLColors::Flip(mirrored.data(), width, height, true, false);
    for (Integer y = 0; y < height; ++y)
      for (Integer x = 0; x < width; ++x) {
        const TZCLPixel32 &got = mirrored[size_t(y * width + x)], &want = pixels[size_t(y * width + width - 1 - x)];
        ASSERT_TRUE(got.B == want.B && got.G == want.G && got.R == want.R && got.A == want.A)
            << "width " << width << " at " << x << "," << y;
      }
  }
}

}  // namespace
