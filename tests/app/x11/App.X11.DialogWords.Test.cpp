// What a designer reads in the editor's dialogs on a real screen, without a window manager and
// under openbox: a caption longer than its box wraps inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

namespace {

class DialogWordsOnX11 : public EditorOnX11 {
 protected:
  bool OpenDialog(const std::string& Keys, const std::string& Title, TX11Window& Dialog, int Shown = 1) {
    Focus(FMain);
    this->Keys(Keys);
    if (!WaitShown(Shown, Keys + ": no dialog")) return false;
    return FindWindow(FDisplay, Title, Dialog, 5000) ? true : Failed(Keys + ": not the dialog " + Title);
  }

  // The rows of an area (screen coordinates) that hold ink: pixels far from the area's most common
  // colour. Bands: runs of such rows, top to bottom.
  static std::vector<std::pair<long, long>> InkBands(const TXwdImage& Screen, const TArea& Area) {
    std::map<uint32_t, int> counts;
    for (long y = Area.Top; y < Area.Bottom; ++y)
      for (long x = Area.Left; x < Area.Right; ++x) ++counts[Screen.Pixel(static_cast<int>(x), static_cast<int>(y))];
    const uint32_t paper =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    std::vector<std::pair<long, long>> bands;
    for (long y = Area.Top; y < Area.Bottom; ++y) {
      bool ink = false;
      for (long x = Area.Left; x < Area.Right && !ink; ++x) {
        const uint32_t p = Screen.Pixel(static_cast<int>(x), static_cast<int>(y));
        int difference = 0;
        for (int shift : {0, 8, 16}) difference += std::abs(int(p >> shift & 0xFF) - int(paper >> shift & 0xFF));
        ink = difference > 100;
      }
      if (!ink) continue;
      if (bands.empty() || y - bands.back().second > 1)
        bands.push_back({y, y});
      else
        bands.back().second = y;
    }
    return bands;
  }
};

// The placement dialog (Forms, a form, Edit...): the auto-position check box's caption is longer
// than its group is wide, and shows whole on two lines inside the group, not cut at its edge.
TEST_P(DialogWordsOnX11, ThePlacementCaptionWrapsInsideItsGroup) {
  ASSERT_TRUE(StartEditor());
  TX11Window forms;
  ASSERT_TRUE(OpenDialog("F11", "^Forms$", forms));
  Focus(forms);
  // The list's first form, under its header, then Edit... in the button column.
  std::vector<uint32_t> settled;
  ASSERT_TRUE(SettledPixels(FDisplay, {{forms.X, forms.Y, forms.X + forms.Width, forms.Y + 80}}, settled));
  Click(forms.X + 60, forms.Y + 41);
  Click(forms.X + 490, forms.Y + 51);
  ASSERT_TRUE(WaitShown(2, "Edit... opens no placement dialog"));
  TX11Window placement;
  ASSERT_TRUE(FindWindow(FDisplay, "^Placement Property$", placement, 5000)) << "not the placement dialog";
  // Between the position box and the indents' group, right of the check mark.
  const TArea caption{placement.X + 60, placement.Y + 128, placement.X + placement.Width - 20, placement.Y + 176};
  std::vector<uint32_t> pixels;
  TXwdImage screen;
  ASSERT_TRUE(SettledPixels(FDisplay, {caption}, pixels, 30000, &screen));
  const auto bands = InkBands(screen, caption);
  if (bands.size() != 2) SavePpm(screen, TempDir() + "/placement-caption.ppm");
  EXPECT_EQ(bands.size(), 2u) << "lines of the auto-position caption";
  Focus(placement);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(1, "the placement dialog stays"));
  Focus(forms);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the forms dialog stays"));
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DialogWordsOnX11, ::testing::Bool(), Desktops);

}  // namespace
