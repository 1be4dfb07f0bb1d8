// The built-in skin's marks on a real X server: a checked check box shows a check mark and a combo
// box's button an arrow pointing down, a vertical scroll bar's buttons arrows up and down (the
// screenshot is kept as test output).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "../SkinMarksForm.h"
#include "os/OS.Backend.h"
#include "os/OS.Windows.h"
#include "support/DisplayLoop.h"
#include "support/GlyphShapes.h"
#include "support/Xvfb.h"
#include "support/XvfbBackend.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"

namespace {

TEST(DefaultSkinGlyphsX11, CheckMarkAndDropDownArrowShowOnScreen) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  TSkinMarksForm marks = MakeSkinMarksForm(false, TPoint(60, 50), clWhite);
  TForm* form = marks.Form.get();
  TZCLComboBox* combo = marks.Combo;
  auto* bar = Create<TZCLScrollBar>(form);
  bar->SetResourceCollection(marks.Skin.get());
  bar->SetKind(sbVertical);
  bar->SetParent(form);
  bar->SetBounds(170, 5, 17, 70);
  bar->SetScrollParams(0, 100, 50, 10);
  form->Show();
  combo->SetFocus();  // no focus frame over the mark

  const TPoint origin = form->ClientToScreen(TPoint(0, 0));
  TXwdImage image;
  std::string error;
  bool marked = false, arrowed = false, scrollArrows = false;
  TInkMask mark, arrow, up, down;
  const auto ink = [&](int X, int Y) {
    const uint32_t p = image.Pixel(origin.X + X, origin.Y + Y);
    const int grey = (int((p >> 16) & 0xFF) * 30 + int((p >> 8) & 0xFF) * 59 + int(p & 0xFF) * 11) / 100;
    return p != 0xFFFFFFFFu && grey < 80;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(marked && arrowed && scrollArrows) && std::chrono::steady_clock::now() < deadline) {
    Settle();
    error.clear();
    if (!CaptureScreen(DisplayTestServer().Display(), image, error)) continue;
    mark = TInkMask::Of(10, 10, 20, 20, ink);
    arrow = TInkMask::Of(130 - 22, 42, 20, 18, ink);
    marked = LooksLikeCheckMark(mark);
    arrowed = LooksLikeDownArrow(arrow);
    up = TInkMask::Of(170, 5, 17, 17, ink);
    down = TInkMask::Of(170, 75 - 17, 17, 17, ink);
    scrollArrows = LooksLikeDownArrow(up.Turned(2)) && LooksLikeDownArrow(down);
  }
  ASSERT_TRUE(error.empty()) << error;
  SavePpm(image, "zcl-default-skin-glyphs-x11.ppm");
  std::printf("screenshot of the marks: zcl-default-skin-glyphs-x11.ppm (%dx%d)\n", image.Width, image.Height);
  EXPECT_TRUE(marked) << mark.Picture();
  EXPECT_TRUE(arrowed) << arrow.Picture();
  EXPECT_TRUE(scrollArrows) << up.Picture() << '\n' << down.Picture();
}

}  // namespace
