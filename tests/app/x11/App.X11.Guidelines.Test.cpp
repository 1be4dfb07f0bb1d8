// Guidelines and a selected scene's marks on a real screen, bare and under openbox. The skin forms
// are windows of their own over the desktop, yet the marks are drawn after them: a guideline runs
// on across a form, a scene's edges and the frames of its caption and sizing areas show on it, at
// 100 % and zoomed, and a mark that moves leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "zephse/main/EditorTestProject.h"

namespace {

using P = TEditorTestProject;
constexpr uint32_t Red = 0xFF0000;  // a scene's marks

class MarksOnX11 : public EditorOnX11 {
 protected:
  // Opens the test project, with its vertical guideline across the form, and waits for the form.
  bool Start() {
    const std::string project = TempDir() + "/Guided.zcs5proj";
    WriteEditorTestProject(UTF8ToString(project));
    return StartEditor(false, project) && FormAt(100);
  }
  bool Capture() {
    std::string error;
    return CaptureScreen(FDisplay, FScreen, error);
  }
  // Waits until the form is drawn Percent high and reads its place into FForm. Only its height:
  // zoomed, the desktop may show part of its width.
  bool FormAt(int Percent) {
    const bool shown = PollUntil(
        [&] {
          if (!Capture()) return false;
          FForm = ColorBox(FScreen, FMain, P::FormColor);
          return std::labs(FForm.Height() - P::FormHeight * Percent / 100) <= 4;
        },
        20000);
    return shown || Failed("the form is " + std::to_string(FForm.Height()) + " high at " + std::to_string(Percent));
  }
  // Types the zoom into the zoom box at the right end of the status row.
  bool Zoom(int Percent) {
    Click(FMain.X + FMain.Width - 50, FMain.Y + FMain.Height - 28);
    Keys("ctrl+a");
    Xdotool({"type", "--delay", "25", std::to_string(Percent) + "%"});
    Keys("Return");
    return FormAt(Percent);
  }
  // Pixels of Color in the column X or the row Y of Area, against the pixels of that line.
  long Count(const TArea& Area, long X, long Y, uint32_t Color) {
    long count = 0;
    for (long y = Y < 0 ? Area.Top : Y; y < (Y < 0 ? Area.Bottom : Y + 1); ++y)
      for (long x = X < 0 ? Area.Left : X; x < (X < 0 ? Area.Right : X + 1); ++x)
        count += FScreen.Pixel(static_cast<int>(x), static_cast<int>(y)) == Color;
    return count;
  }
  // The form's pixels, less a margin along its edges (the scene's own marks, when selected).
  TArea Inside(long Margin) const {
    return TArea{FForm.Left + Margin, FForm.Top + Margin, FForm.Right - Margin, FForm.Bottom - Margin};
  }
  // Waits until Done holds for the screen; on a timeout the screen is kept as Name.
  bool Shows(const std::function<bool()>& Done, const std::string& Name) {
    if (PollUntil([&] { return Capture() && Done(); }, 20000)) return true;
    SavePpm(FScreen, TempDir() + "/" + Name + ".ppm");
    return false;
  }

  TArea FForm;
};

// The guideline 40 skin pixels right of the form's left edge is drawn in the desktop's margin
// above the form and on down across it, over the form's background and its button: at 100 % and
// at 200 %. Dragged 30 pixels to the right, it runs across the form there, and the form shows
// again where it was.
TEST_P(MarksOnX11, AGuidelineRunsOnAcrossTheForm) {
  ASSERT_TRUE(Start());
  Focus(FMain);
  long x = 0;
  uint32_t line = 0;
  for (int percent : {100, 200}) {
    SCOPED_TRACE(percent);
    if (percent != 100) ASSERT_TRUE(Zoom(percent));
    // Its one-pixel line lies left of its screen coordinate.
    x = FForm.Left + P::GuidelineX * percent / 100 - 1;
    line = FScreen.Pixel(static_cast<int>(x), static_cast<int>(FForm.Top - 4));
    ASSERT_NE(line, FScreen.Pixel(static_cast<int>(x + 4), static_cast<int>(FForm.Top - 4)))
        << "no guideline above the form";
    const TArea inside = Inside(2);
    EXPECT_TRUE(Shows([&] { return Count(inside, x, -1, line) == inside.Height(); },
                      "guideline-" + std::to_string(percent)))
        << Count(inside, x, -1, line) << " of the form's " << inside.Height() << " pixels under the guideline show it";
  }
  const long y = FForm.Top - 4;
  Xdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "mousemove", std::to_string(x + 10),
           std::to_string(y), "mousemove", std::to_string(x + 20), std::to_string(y), "mousemove",
           std::to_string(x + 30), std::to_string(y), "mouseup", "1"});
  const TArea inside = Inside(2);
  EXPECT_TRUE(Shows(
      [&] { return Count(inside, x + 30, -1, line) == inside.Height() && Count(inside, x, -1, line) == 0; },
      "guideline-dragged"))
      << Count(inside, x + 30, -1, line) << " of " << inside.Height() << " pixels show the dragged guideline, "
      << Count(inside, x, -1, line) << " are left where it was";
  ExpectNoXErrors(FEditor.Stderr);
}

// The form selected (its button, then Escape to the button's parent and again to the form): the
// scene's edges are red lines on its outermost pixels, and dotted red frames of its sizing area
// lie 5 skin pixels inside. Zoomed to 200 %, they follow the scene, and its old right edge is gone.
TEST_P(MarksOnX11, TheSelectedScenesMarksShowOnIt) {
  ASSERT_TRUE(Start());
  const TArea normal = FForm;
  Focus(FMain);
  Click(FForm.Left + P::ButtonLeft + P::ButtonWidth / 4, FForm.Top + P::ButtonTop + P::ButtonHeight / 2);
  Keys("Escape");
  Keys("Escape");
  // The scene's own rectangle at a zoom: its top-left stays, its size grows; the desktop may cut
  // its right part off.
  auto marked = [&](int Percent, const std::string& Name) {
    const long step = 5 * Percent / 100;
    TArea scene{normal.Left, normal.Top, normal.Left + normal.Width() * Percent / 100,
                normal.Top + normal.Height() * Percent / 100};
    return Shows(
        [&] {
          scene.Right = std::min(scene.Right, ColorBox(FScreen, FMain, P::FormColor).Right + 1);
          const TArea between{scene.Left + 1, scene.Top + 1, scene.Right - 1, scene.Bottom - 1};
          const TArea sizing{scene.Left + step + 2, scene.Top + step + 2, scene.Right - step - 2,
                             scene.Bottom - step - 2};
          return Count(between, -1, scene.Top, Red) == between.Width() &&
                 Count(between, scene.Left, -1, Red) == between.Height() &&
                 Count(sizing, -1, scene.Top + step, Red) + Count(sizing, -1, scene.Top + step - 1, Red) +
                         Count(sizing, -1, scene.Top + step + 1, Red) >=
                     sizing.Width() / 3 &&
                 Count(sizing, scene.Left + step, -1, Red) + Count(sizing, scene.Left + step - 1, -1, Red) +
                         Count(sizing, scene.Left + step + 1, -1, Red) >=
                     sizing.Height() / 3;
        },
        Name);
  };
  EXPECT_TRUE(marked(100, "scene-marks-100")) << "the scene's marks do not show on it at 100 %";
  ASSERT_TRUE(Zoom(200));
  EXPECT_TRUE(marked(200, "scene-marks-200")) << "the scene's marks do not show on it at 200 %";
  // The old right edge, now inside the form, below its top marks and above its bottom ones.
  const TArea column{normal.Right - 1, normal.Top + 20, normal.Right, normal.Top + 2 * normal.Height() - 20};
  EXPECT_LE(Count(column, normal.Right - 1, -1, Red), 4) << "the right edge at 100 % stays";
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, MarksOnX11, ::testing::Bool(), Desktops);

}  // namespace
