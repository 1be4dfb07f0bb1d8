// What the editor draws on a real display, read back pixel by pixel: the dock panels keep their
// captions and tab strips over a restart.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>
#include <string>

#include "app/x11/EditorOnX11.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

namespace {

class MisdrawOnX11 : public EditorOnX11 {
 protected:
  bool Capture() {
    std::string error;
    return CaptureScreen(FDisplay, FScreen, error);
  }
};

// The tops of the dock panels in the main window's left column, below the menu, tool and palette
// bars: each caption bar is a vertical gradient, found as a run of rows whose colours step by one
// or two levels of grey. Returns the first row of each, top down.
std::vector<long> CaptionTops(const TXwdImage& Screen, const TX11Window& Main, long X) {
  std::vector<long> tops;
  const long below = Main.Y + 90;
  long band = below, start = -1, steps = 0;  // band: the first row of the present colour
  for (long y = below + 1; y < Main.Y + Main.Height; ++y) {
    const uint32_t a = Screen.Pixel(static_cast<int>(X), static_cast<int>(y - 1));
    const uint32_t b = Screen.Pixel(static_cast<int>(X), static_cast<int>(y));
    if (a == b) continue;
    const int step = int(a & 0xFF) - int(b & 0xFF);
    const bool grey = (a >> 16 & 0xFF) == (a & 0xFF) && (b >> 16 & 0xFF) == (b & 0xFF);
    if (grey && step >= 1 && step <= 2) {
      if (start < 0) start = band;
      if (++steps == 4) tops.push_back(start);
    } else {
      start = -1;
      steps = 0;
    }
    band = y;
  }
  return tops;
}

// The rows from Top to Top + Height of the strip of columns [Left, Right).
std::vector<uint32_t> Block(const TXwdImage& Screen, long Left, long Right, long Top, long Height) {
  std::vector<uint32_t> block;
  for (long y = Top; y < Top + Height; ++y)
    for (long x = Left; x < Right; ++x) block.push_back(Screen.Pixel(static_cast<int>(x), static_cast<int>(y)));
  return block;
}

// The Structure and the Inspector panels each show a caption with a tab strip under it, alike
// at the first start and after a restart that restores the saved layout.
TEST_P(MisdrawOnX11, ThePanelsKeepTheirCaptionsAndTabStripsOverARestart) {
  std::vector<uint32_t> first;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "restart");
    ASSERT_TRUE(StartEditor());
    const long x = FMain.X + 200, left = FMain.X + 175, right = FMain.X + 250, height = 50;
    std::vector<long> tops;
    // Caption, tab strip and the line under the strip, right of the tabs: the same for both panels.
    auto alike = [&] {
      if (!Capture()) return false;
      tops = CaptionTops(FScreen, FMain, x);
      return tops.size() == 2 &&
             Block(FScreen, left, right, tops[0], height) == Block(FScreen, left, right, tops[1], height);
    };
    const bool settled = PollUntil(alike, 10000);
    EXPECT_TRUE(SavePpm(FScreen, start == 0 ? "app-x11-panels-first.ppm" : "app-x11-panels-restart.ppm"));
    ASSERT_TRUE(settled) << tops.size() << " captions in the left column";
    if (start == 0)
      first = Block(FScreen, left, right, tops[0], height);
    else
      EXPECT_EQ(Block(FScreen, left, right, tops[0], height), first);
    ASSERT_TRUE(CloseEditor());
    FEditor.Wait(0);
  }
  EXPECT_TRUE(std::filesystem::exists(FProgram.substr(0, FProgram.rfind('/')) + "/Profile/zephseDesktop.layout"));
}

// The rows of the screen's rectangle Window that still show what Below showed there: the same
// pixels across the whole row, where Below's row is not of one colour (a plain row may match a
// plain dialog by chance).
std::vector<long> RowsShowingBelow(const TXwdImage& Screen, const TXwdImage& Below, const TX11Window& Window) {
  std::vector<long> rows;
  for (long y = Window.Y; y < Window.Y + Window.Height; ++y) {
    bool same = true, plain = true;
    const uint32_t first = Below.Pixel(static_cast<int>(Window.X), static_cast<int>(y));
    for (long x = Window.X; x < Window.X + Window.Width && same; ++x) {
      const uint32_t below = Below.Pixel(static_cast<int>(x), static_cast<int>(y));
      same = Screen.Pixel(static_cast<int>(x), static_cast<int>(y)) == below;
      plain = plain && below == first;
    }
    if (same && !plain) rows.push_back(y);
  }
  return rows;
}

// The options dialog paints its whole client area: no row of it shows the main window below.
TEST_P(MisdrawOnX11, TheOptionsDialogCoversWhatLiesBelowIt) {
  ASSERT_TRUE(StartEditor());
  ASSERT_TRUE(PollUntil([&] { return Capture() && CaptionTops(FScreen, FMain, FMain.X + 200).size() == 2; }, 10000));
  const TXwdImage below = FScreen;
  Focus(FMain);
  Keys("ctrl+p");
  ASSERT_TRUE(WaitShown(1, "no options dialog"));
  TX11Window dialog;
  ASSERT_TRUE(FindWindow(FDisplay, "^Options$", dialog, 5000));
  std::vector<long> rows;
  const bool covered = PollUntil([&] { return Capture() && (rows = RowsShowingBelow(FScreen, below, dialog)).empty(); }, 5000);
  EXPECT_TRUE(SavePpm(FScreen, "app-x11-options-dialog.ppm"));
  EXPECT_TRUE(covered) << rows.size() << " rows of the dialog show the main window, the first at "
                       << (rows.empty() ? 0 : rows.front() - dialog.Y) << " of " << dialog.Geometry;
  // A screen 768 pixels high has no room for the header band: the dialog drops it and its controls
  // move up by the whole band, so the link to the profile folder opens the menu column at the top
  // of the panel's client area, with no empty band above it.
  auto firstInk = [&] {
    for (long y = dialog.Y; y < dialog.Y + 100; ++y)
      for (long x = dialog.X + 8; x < dialog.X + 220; ++x) {
        const uint32_t p = FScreen.Pixel(static_cast<int>(x), static_cast<int>(y));
        if ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 300) return y - dialog.Y;
      }
    return -1L;
  };
  long ink = -1;
  EXPECT_TRUE(PollUntil([&] { return Capture() && (ink = firstInk()) >= 0 && ink <= 25; }, 5000))
      << "the menu column's first text is " << ink << " rows below the dialog's top";
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the options dialog stays"));
  ASSERT_TRUE(CloseEditor());
}

INSTANTIATE_TEST_SUITE_P(Desktops, MisdrawOnX11, ::testing::Bool(), Desktops);

}  // namespace
