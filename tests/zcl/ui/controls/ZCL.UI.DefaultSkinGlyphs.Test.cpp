// The marks of the built-in skins as a user sees them: a checked check box shows a check mark and
// a combo box's button an arrow pointing down, in both the light and the dark skin.
#include <gtest/gtest.h>

#include "../SkinMarksForm.h"
#include "os/backends/headless/OS.Headless.h"
#include "support/GlyphShapes.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"

namespace {

class DefaultSkinGlyphs : public ::testing::TestWithParam<bool> {};

TEST_P(DefaultSkinGlyphs, CheckMarkAndDropDownArrowHaveTheirShapes) {
  const bool dark = GetParam();
  TSkinMarksForm marks = MakeSkinMarksForm(dark, TPoint(100, 100), dark ? TColor(0x202020) : clWhite);
  TForm* form = marks.Form.get();
  TZCLComboBox* combo = marks.Combo;
  form->Show();
  combo->SetFocus();  // no focus frame over the mark
  Headless::RunUntilIdle();

  TZCLDib dib(200, 80);
  form->PaintTo(dib.GetCanvas()->GetHandle(), 0, 0);
  // The marks are the darkest (light skin) or brightest (dark skin) pixels.
  const auto ink = [&](int X, int Y) {
    const TZCLPixel32 p = dib.GetColors()[dib.CoordToIndex(X, Y)];
    const int grey = (p.R * 30 + p.G * 59 + p.B * 11) / 100;
    return dark ? grey > 200 : grey < 80;
  };
  const TInkMask mark = TInkMask::Of(10, 10, 20, 20, ink);
  EXPECT_TRUE(LooksLikeCheckMark(mark)) << mark.Picture();
  const TInkMask arrow = TInkMask::Of(130 - 22, 42, 20, 18, ink);
  EXPECT_TRUE(LooksLikeDownArrow(arrow)) << arrow.Picture();
}

INSTANTIATE_TEST_SUITE_P(Skins, DefaultSkinGlyphs, ::testing::Values(false, true));

}  // namespace
