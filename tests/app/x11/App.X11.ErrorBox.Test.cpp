// The error box a start with a project that cannot be opened shows, bare and under openbox: named
// after the program, with its text wrapped inside the box rather than cut at its edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"

namespace {

using ErrorBoxOnX11 = EditorOnX11;

// The rows of text in the box's report (right of its icon, above its button): bands of pixels far
// from the report's background, its most common colour. Rows start at the report's left edge; its
// left half is read, clear of the scroll bar at its right that spans every row.
int TextRows(const TXwdImage& Screen, const TX11Window& Box) {
  const int left = static_cast<int>(Box.X + 44), right = left + static_cast<int>(Box.Width - 52) / 2;
  const int top = static_cast<int>(Box.Y + 8), bottom = static_cast<int>(Box.Y + Box.Height - 40);
  std::map<uint32_t, int> counts;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) ++counts[Screen.Pixel(x, y)];
  const uint32_t paper =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  int rows = 0;
  bool inRow = false;
  for (int y = top; y < bottom; ++y) {
    bool ink = false;
    for (int x = left; x < right && !ink; ++x) {
      const uint32_t p = Screen.Pixel(x, y);
      int difference = 0;
      for (int shift : {0, 8, 16}) difference += std::abs(int(p >> shift & 0xFF) - int(paper >> shift & 0xFF));
      ink = difference > 150;
    }
    rows += ink && !inRow;
    inRow = ink;
  }
  return rows;
}

TEST_P(ErrorBoxOnX11, AProjectThatCannotBeOpenedIsReportedInANamedBoxThatWrapsItsText) {
  KnownProfile(FProgram);
  FEditor.Program = FProgram;
  // Words enough that the file's name alone is wider than the box.
  const std::string project =
      TempDir() + "/a project that is not there at all, named with words enough to fill a line.zcs5proj";
  ASSERT_TRUE(FEditor.Start({project}, {"DISPLAY=" + FDisplay, "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"}));
  FWatcher = std::make_unique<TX11Watcher>(FDisplay);
  TX11Window box;
  ASSERT_TRUE(FindStayingWindow(FDisplay, "^ZEPH Skin Editor$", box, 30000))
      << "no error box named after the program" << FEditor.Stderr;
  int rows = 0;
  TXwdImage screen;
  // The message's first line takes two rows at least, the error's text one more.
  EXPECT_TRUE(PollUntil(
      [&] {
        std::string error;
        return CaptureScreen(FDisplay, screen, error) && (rows = TextRows(screen, box)) >= 3;
      },
      10000))
      << rows << " rows of text in the box at " << box.Geometry << ": see app-x11-error-box.ppm";
  SavePpm(screen, "app-x11-error-box.ppm");
  Focus(box);
  Keys("Return");
  ASSERT_TRUE(FindWindow(FDisplay, "^ZEPH Skin Editor - ", FMain)) << "no editor window after the box";
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ErrorBoxOnX11, ::testing::Bool(), Desktops);

}  // namespace
