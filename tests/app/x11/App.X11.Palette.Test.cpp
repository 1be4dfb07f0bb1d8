// A control picked on the palette and placed on the form's background with a click while a control
// is selected, as a designer does it. Bare and under openbox.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/x11/EditorOnX11.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "zephse/main/EditorTestProject.h"

namespace {

using PaletteOnX11 = EditorOnX11;

// The form's button selected with a click, the palette's first kind (a button) picked, and a click
// on the form's background: a button shows there, in the container under the click.
TEST_P(PaletteOnX11, AControlPickedOnThePaletteIsPlacedOnTheFormsBackground) {
  const std::string project = TempDir() + "/PaletteSkin.zcs5proj";
  WriteEditorTestProject(UTF8ToString(project));
  ASSERT_TRUE(StartEditor(false, project));
  TArea form;
  ASSERT_TRUE(FormShows(FDisplay, FMain, TEditorTestProject::FormColor, form)) << "the form does not show";
  Focus(FMain);
  Click(form.Left + TEditorTestProject::ButtonLeft + 5, form.Top + TEditorTestProject::ButtonTop + 5);
  std::string error;
  // Right of the button and the guideline, on the form's background.
  const TArea spot{form.Left + 150, form.Top + 24, form.Left + 170, form.Top + 34};
  ASSERT_TRUE(CaptureScreen(FDisplay, FScreen, error)) << error;
  ASSERT_EQ(Others(FScreen, spot, TEditorTestProject::FormColor), 0) << "the spot is not bare";
  // The palette strip lies under the menu bar and the toolbar: its first kind is 42 to 70 pixels
  // from its left, in the middle of its 40 pixel height.
  Click(FMain.X + 56, FMain.Y + 80);
  Click(form.Left + 150, form.Top + 20);
  EXPECT_TRUE(PollUntil(
      [&] {
        if (!CaptureScreen(FDisplay, FScreen, error)) return false;
        return Others(FScreen, spot, TEditorTestProject::FormColor) > spot.Width() * spot.Height() / 2;
      },
      20000))
      << "no control was placed " << error;
  EXPECT_TRUE(FEditor.Running()) << FEditor.Stderr;
  ExpectNoXErrors(FEditor.Stderr);
}

// On a main window a little too narrow for the palette, its last button shows cut off where the
// buttons' area ends (before the more button), not as an empty slot.
TEST_P(PaletteOnX11, TheLastButtonOfANarrowPaletteShowsCutOff) {
  ASSERT_TRUE(StartEditor());
  // The palette strip's buttons (28 high) lie 68 to 96 pixels below the main window's top; the
  // more button takes its right end.
  const long top = FMain.Y + 70, bottom = FMain.Y + 94;
  auto ink = [&](const TXwdImage& Screen, long X) {
    const uint32_t paper = Screen.Pixel(int(X), int(FMain.Y + 65));
    for (long y = top; y < bottom; ++y) {
      const uint32_t p = Screen.Pixel(int(X), int(y));
      int difference = 0;
      for (int shift : {0, 8, 16}) difference += std::abs(int(p >> shift & 0xFF) - int(paper >> shift & 0xFF));
      if (difference > 60) return true;
    }
    return false;
  };
  // The last glyph's right end: left of the more button's glyph and the gap before it.
  long more = FMain.X + FMain.Width - 1;
  while (more > FMain.X && !ink(FScreen, more)) --more;
  long last = more - 6;
  while (last > FMain.X && ink(FScreen, last)) --last;
  while (last > FMain.X && !ink(FScreen, last)) --last;
  ASSERT_GT(last, FMain.X + 600) << "no palette buttons found";
  // The buttons' area ends 28 pixels before the window's right edge (margin 6, the more button 14,
  // a gap of 8): narrowed so that it ends about half-way along the last glyph.
  const long width = last - FMain.X - 10 + 28;
  Xdotool({"windowsize", FMain.Id, std::to_string(width), std::to_string(FMain.Height)});
  TX11Window narrowed = FMain;
  if (!PollUntil([&] { return ReadGeometry(FDisplay, narrowed) && narrowed.Width == width; }, 10000))
    GTEST_SKIP() << "the window keeps " << narrowed.Geometry << " for width " << width;
  std::string error;
  TXwdImage screen;
  auto inkBetween = [&](long From, long To) {
    long columns = 0;
    for (long x = From; x < To; ++x) columns += ink(screen, x);
    return columns;
  };
  // The glyph's left part shows up to the area's end; nothing is drawn past it before the more
  // button's glyph.
  const bool cut = PollUntil(
      [&] {
        return CaptureScreen(FDisplay, screen, error) && inkBetween(last - 20, last - 10) > 0 &&
               inkBetween(last - 9, last - 3) == 0;
      },
      20000);
  if (!cut) SavePpm(screen, "app-x11-palette-cut.ppm");
  EXPECT_TRUE(cut) << "ink " << inkBetween(last - 20, last - 10) << " before and " << inkBetween(last - 9, last - 3)
                   << " past the area's end; see app-x11-palette-cut.ppm " << error;
  EXPECT_TRUE(FEditor.Running()) << FEditor.Stderr;
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PaletteOnX11, ::testing::Bool(), Desktops);

}  // namespace
