// Resizing the editor's windows through a window manager's frame: a sizeable window follows the
// frame and repaints what it gains; a fixed dialog keeps its size.
#include <gtest/gtest.h>

#include <string>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

namespace {

class ResizeOnX11 : public EditorOnX11 {
 protected:
  // Asks the window manager for a new size of Window, as dragging its frame does, and waits until
  // the window has it.
  bool ResizeTo(TX11Window& Window, long Width, long Height) {
    Xdotool({"windowsize", Window.Id, std::to_string(Width), std::to_string(Height)});
    const bool sized = PollUntil(
        [&] { return ReadGeometry(FDisplay, Window) && Window.Width == Width && Window.Height == Height; }, 10000);
    return sized ? true
                 : Failed("the frame kept " + Window.Geometry + " for " + std::to_string(Width) + "x" +
                          std::to_string(Height));
  }

  // Pixels of a band along the right and bottom edges of Window left black (unpainted) where the
  // same band of the first paint had colour.
  long UnpaintedEdgePixels(const TXwdImage& Screen, const TX11Window& Window, const TX11Window& First) {
    constexpr long Band = 12;
    long unpainted = 0;
    auto blank = [&](long X, long Y, long FirstX, long FirstY) {
      return (Screen.Pixel(int(X), int(Y)) & 0xFFFFFF) == 0 &&
             (FScreen.Pixel(int(FirstX), int(FirstY)) & 0xFFFFFF) != 0;
    };
    for (long dy = 1; dy <= Band; ++dy)
      for (long x = 0; x < Window.Width; ++x)
        unpainted += blank(Window.X + x, Window.Y + Window.Height - dy, First.X + x, First.Y + First.Height - dy);
    for (long dx = 1; dx <= Band; ++dx)
      for (long y = 0; y < Window.Height - Band; ++y)
        unpainted += blank(Window.X + Window.Width - dx, Window.Y + y, First.X + First.Width - dx, First.Y + y);
    return unpainted;
  }
};

// The main window's frame resizes it: the form's client area follows (its bottom and right edges
// are drawn where the frame ends) and what the window gains is painted, not left as a stripe.
TEST_P(ResizeOnX11, TheMainWindowFollowsItsFrame) {
  if (!GetParam()) GTEST_SKIP() << "only a window manager resizes a window through its frame";
  ASSERT_TRUE(StartEditor());
  const TX11Window first = FMain;
  long hints[4] = {};
  ASSERT_TRUE(SizeHints(FDisplay, std::stoul(FMain.Id), hints));
  EXPECT_FALSE(hints[0] == hints[2] && hints[1] == hints[3] && hints[2] > 0) << "the main window is fixed in size";

  const long band = 12 * (first.Width + first.Height);
  for (const auto& [width, height] :
       {std::pair{first.Width - 160, first.Height - 120}, std::pair{first.Width, first.Height}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    ASSERT_TRUE(ResizeTo(FMain, width, height));
    TXwdImage screen;
    std::string error;
    long unpainted = band;
    // The edges drawn at the new size are painted as they were at the first size.
    PollUntil(
        [&] {
          return CaptureScreen(FDisplay, screen, error) &&
                 (unpainted = UnpaintedEdgePixels(screen, FMain, first)) * 50 < band;
        },
        10000);
    EXPECT_LT(unpainted * 50, band) << unpainted << " pixels of the edges unpainted at " << FMain.Geometry << error;
  }
  ExpectNoXErrors(FEditor.Stderr);
  ASSERT_TRUE(CloseEditor());
}

// A dialog with a fixed border asks the window manager for exactly its size, with or without one.
TEST_P(ResizeOnX11, AFixedDialogKeepsItsSize) {
  ASSERT_TRUE(StartEditor());
  Focus(FMain);
  Keys("ctrl+p");
  ASSERT_TRUE(WaitShown(1, "no options dialog"));
  TX11Window dialog;
  ASSERT_TRUE(FindWindow(FDisplay, "^Options$", dialog, 5000));
  long hints[4] = {};
  ASSERT_TRUE(SizeHints(FDisplay, std::stoul(dialog.Id), hints));
  EXPECT_EQ(hints[0], dialog.Width);
  EXPECT_EQ(hints[1], dialog.Height);
  EXPECT_EQ(hints[2], dialog.Width);
  EXPECT_EQ(hints[3], dialog.Height);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the options stay"));
  ASSERT_TRUE(CloseEditor());
}

INSTANTIATE_TEST_SUITE_P(Desktops, ResizeOnX11, ::testing::Bool(), Desktops);

}  // namespace
