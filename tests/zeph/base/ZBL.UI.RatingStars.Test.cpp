/*
 * Checks how the star strip turns a pointer position into a rating and how it draws one. Drawing
 * uses an image of flat coloured frames, so a row of target pixels can be read back as letters: F
 * filled, P partial, E empty, a dot for untouched.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zeph/base/ZBL.UI.RatingStars.h"

namespace {

// At width 100 a star is 20 wide. Roughly its first third, up to x 6, gives 0; after that the
// position rounds up to whole stars, so 20 gives 1 and 21 gives 2. Positions outside and a zero
// width stay within 0 to 5.
TEST(RatingStars, ValueFromX) {
  const struct {
    Integer X, Width, Expected;
  } cases[] = {{5, 100, 0}, {6, 100, 0}, {7, 100, 1}, {13, 200, 0}, {14, 200, 1}, {20, 100, 1}, {21, 100, 2}, {100, 100, 5},
               {150, 100, 5}, {3, 0, 0}, {-10, 100, 0}};
  for (const auto& c : cases) EXPECT_EQ(TZBLRatingStars::ValueFromX(c.X, c.Width), c.Expected) << c.X;
}

// Frames of 4x4 pixels, one flat colour each, laid out side by side.
TZCLSkinImage* FlatFrames(const std::vector<TZCLPixel32>& Colors) {
  const Integer n = Integer(Colors.size());
  std::vector<TZCLPixel32> px(size_t(16 * n));
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 4 * n; ++x) px[size_t(y * 4 * n + x)] = Colors[size_t(x / 4)];
  TZCLSkinImage* image = Create<TZCLSkinImage>();
  image->LoadFromBits(px.data(), 4 * n, 4);
  image->SetLayout(ilHorizontal);
  image->SetFrameCount(n);
  return image;
}

TEST(RatingStars, DrawsFilledPartialAndEmptyParts) {
  const TZCLPixel32 empty{255, 0, 0, 255}, filled{0, 0, 255, 255}, half{0, 255, 0, 255};
  TZCLSkinImage* image = FlatFrames({empty, filled, half});
  TZBLRatingStars* stars = Create<TZBLRatingStars>();
  stars->Build(image);
  ASSERT_EQ(stars->GetStateCount(), 3);
  EXPECT_EQ(stars->GetStarsSize(), TSize(20, 4));

  // Row 0 of a 24x4 target: the strip is centred at x 2..21.
  auto row = [&](Single Value, Integer Partial) {
    TZCLDib* dib = Create<TZCLDib>(24, 4);
    dib->Reset();
    stars->Draw(dib->GetCanvas(), TRect(0, 0, 24, 4), Value, 1, 0, Partial);
    String s;
    for (Integer x = 0; x < 24; ++x) {
      const TZCLPixel32 p = dib->GetColors()[x];
      s += p.A == 0 ? u'.' : p.R == 255 ? u'F' : p.G == 255 ? u'P' : u'E';
    }
    Free(dib);
    return s;
  };
  // 3.5 stars of 4 pixels fill 14 pixels; the other 2 pixels of the fourth star come from the
  // frame given as Partial, and the fifth star is empty.
  EXPECT_EQ(row(3.5f, 2), u"..FFFFFFFFFFFFFFPPEEEE..");
  EXPECT_EQ(row(3.5f, 0), u"..FFFFFFFFFFFFFFEEEEEE..");
  EXPECT_EQ(row(3.5f, 9), u"..FFFFFFFFFFFFFFEEEEEE..");  // out of range: no partial star
  EXPECT_EQ(row(0, 2), u"..EEEEEEEEEEEEEEEEEEEE..");
  EXPECT_EQ(row(5, 2), u"..FFFFFFFFFFFFFFFFFFFF..");
  EXPECT_EQ(row(3, 2), u"..FFFFFFFFFFFFEEEEEEEE..");
  Free(stars);
  Free(image);
}

}  // namespace
