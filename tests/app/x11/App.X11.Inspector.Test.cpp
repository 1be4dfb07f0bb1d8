// The object inspector as a user meets it on a real screen, bare and under openbox: what its
// search box and the desktop's zoom do to what it shows and to the project.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "rtl/RTL.Types.h"
#include "support/TestSupport.h"
#include "zephse/main/EditorTestProject.h"

namespace {

// The two screens show the same pixels in Area.
bool SameArea(const TXwdImage& A, const TXwdImage& B, const TArea& Area) {
  for (long y = Area.Top; y < Area.Bottom; ++y)
    for (long x = Area.Left; x < Area.Right; ++x)
      if (A.Pixel(static_cast<int>(x), static_cast<int>(y)) != B.Pixel(static_cast<int>(x), static_cast<int>(y)))
        return false;
  return true;
}

class InspectorOnX11 : public EditorOnX11 {
 protected:
  // Opens the test project and selects its button on the form, left of the guideline across it.
  // InspectorSearch: the inspector's search kept with the project.
  // CaptionColor: the colour of the button's fonts, 0 for the default one.
  bool StartWithButtonSelected(const String& InspectorSearch = String(), TAlphaColor CaptionColor = 0) {
    const std::string project = TempDir() + "/Inspected.zcs5proj";
    WriteEditorTestProject(UTF8ToString(project), false, TEditorTestProject::FormColor, false, CaptionColor,
                           InspectorSearch);
    if (!StartEditor(false, project)) return false;
    if (!FormShows(FDisplay, FMain, TEditorTestProject::FormColor, FForm)) return Failed("the form does not show");
    Click(FForm.Left + TEditorTestProject::ButtonLeft + TEditorTestProject::ButtonWidth / 4,
          FForm.Top + TEditorTestProject::ButtonTop + TEditorTestProject::ButtonHeight / 2);
    return true;
  }
  // The value column of the inspector's rows, at the bottom of the main window's left side: no
  // value depends on the zoom. (The names' column is left out: its expand arrows may still turn
  // when a search has just unfolded their rows.)
  TArea Values() const {
    TArea area;
    area.Left = FMain.X + 150;
    area.Right = FMain.X + 295;
    area.Top = FMain.Y + 505;
    area.Bottom = FMain.Y + FMain.Height - 4;
    return area;
  }
  bool Capture(TXwdImage& Screen) {
    std::string error;
    return CaptureScreen(FDisplay, Screen, error);
  }
  // The values' pixels, once they stay the same for a while.
  bool Settled(TXwdImage& Screen) {
    TXwdImage before;
    return PollUntil(
        [&] {
          if (!Capture(before)) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(800));
          return Capture(Screen) && SameArea(before, Screen, Values());
        },
        20000);
  }
  // Types Text into the inspector's search box, below its kind tabs, and waits until the rows it
  // filters a moment after the typing have settled.
  bool Search(const std::string& Text) {
    TXwdImage before, after;
    if (!Settled(before)) return Failed("the inspector does not settle");
    Click(FMain.X + 150, FMain.Y + 487);
    Keys("ctrl+a");
    Xdotool({"type", "--delay", "25", Text});
    if (!PollUntil([&] { return Capture(after) && !SameArea(before, after, Values()); }, 20000))
      return Failed("the search for " + Text + " filters nothing");
    return Settled(after);
  }

  TArea FForm;
};

// A search typed into the inspector is kept with the project, so Ctrl+N asks whether to save it;
// No makes the new project.
TEST_P(InspectorOnX11, ASearchIsAChangeOfTheProject) {
  ASSERT_TRUE(StartWithButtonSelected());
  Search("Template");
  Keys("ctrl+n");
  ASSERT_TRUE(WaitShown(1, "the editor does not ask to save a project searched in"));
  TX11Window box;
  ASSERT_TRUE(PollUntil([&] { return OtherWindow("^ZEPH Skin Editor - ", FMain, box); }, 5000))
      << "no question named as the main window";
  Focus(box);
  Keys("n");
  TX11Window next;
  EXPECT_TRUE(FindWindow(FDisplay, "^ZEPH Skin Editor - NewSkin", next, 30000)) << "No makes no new project";
  ExpectNoXErrors(FEditor.Stderr);
}

// Zoomed to 200 %, the desktop draws the form at twice its size, yet the inspector shows the
// skin's values as at 100 %: its rows look the same, also those a search brings up: the sizes
// (Width, the place info's ActualWidth) and the font sample.
TEST_P(InspectorOnX11, TheInspectorShowsTheSameAtEveryZoom) {
  ASSERT_TRUE(StartWithButtonSelected());
  // Types the zoom into the zoom box and waits for the form's new height.
  auto zoom = [&](int Percent) {
    Click(FMain.X + FMain.Width - 50, FMain.Y + FMain.Height - 28);
    Keys("ctrl+a");
    Xdotool({"type", "--delay", "25", std::to_string(Percent) + "%"});
    Keys("Return");
    TArea form;
    const bool zoomed = PollUntil(
        [&] {
          TXwdImage screen;
          if (!Capture(screen)) return false;
          form = ColorBox(screen, FMain, TEditorTestProject::FormColor);
          return std::labs(form.Height() - TEditorTestProject::FormHeight * Percent / 100) <= 4;
        },
        20000);
    return zoomed ? true
                  : Failed("the form is " + std::to_string(form.Height()) + " high at " + std::to_string(Percent));
  };
  for (const char* search : {"", "Width", "Font"}) {
    SCOPED_TRACE(search);
    if (*search) ASSERT_TRUE(Search(search));
    TXwdImage normal, zoomed;
    ASSERT_TRUE(Settled(normal));
    ASSERT_TRUE(zoom(200));
    ASSERT_TRUE(Settled(zoomed));
    if (!SameArea(normal, zoomed, Values())) {
      SavePpm(normal, "app-x11-inspector-100.ppm");
      SavePpm(zoomed, "app-x11-inspector-200.ppm");
      ADD_FAILURE() << "the inspector changes with the zoom; see app-x11-inspector-*.ppm";
    }
    ASSERT_TRUE(zoom(100));
  }
  ExpectNoXErrors(FEditor.Stderr);
}

// A caption typed into the inspector for the form's button shows on the desktop at once: the
// button's fonts keep the default colour, as a template's buttons and the palette's new ones do,
// and write it in black on the form's green.
TEST_P(InspectorOnX11, ACaptionTypedForAButtonShowsOnTheDesktop) {
  ASSERT_TRUE(StartWithButtonSelected());
  // Inside the button, clear of the selection's outline and points along its edges.
  TArea inner;
  inner.Left = FForm.Left + TEditorTestProject::ButtonLeft + 6;
  inner.Top = FForm.Top + TEditorTestProject::ButtonTop + 6;
  inner.Right = FForm.Left + TEditorTestProject::ButtonLeft + TEditorTestProject::ButtonWidth - 6;
  inner.Bottom = FForm.Top + TEditorTestProject::ButtonTop + TEditorTestProject::ButtonHeight - 6;
  auto ink = [&](const TXwdImage& Screen) {
    int count = 0;
    for (long y = inner.Top; y < inner.Bottom; ++y)
      for (long x = inner.Left; x < inner.Right; ++x) {
        const uint32_t p = Screen.Pixel(static_cast<int>(x), static_cast<int>(y));
        count += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 120;
      }
    return count;
  };
  TXwdImage screen;
  ASSERT_TRUE(Settled(screen));
  ASSERT_EQ(ink(screen), 0) << "the button shows ink before it has a caption";
  ASSERT_TRUE(Search("Caption"));
  // The one row left: its value.
  Click(FMain.X + 220, FMain.Y + 538);
  Xdotool({"type", "--delay", "25", "XYZ"});
  Keys("Return");
  const bool shown = PollUntil([&] { return Capture(screen) && ink(screen) >= 20; }, 20000);
  if (!shown) SavePpm(screen, "app-x11-inspector-caption.ppm");
  EXPECT_TRUE(shown) << "the caption does not show; see app-x11-inspector-caption.ppm";
  ExpectNoXErrors(FEditor.Stderr);
}

// Whether Color (0xRRGGBB) fills a square of Size pixels somewhere in Area.
bool HasSwatch(const TXwdImage& Screen, const TArea& Area, uint32_t Color, long Size) {
  auto is = [&](long X, long Y) { return (Screen.Pixel(int(X), int(Y)) & 0xFFFFFF) == Color; };
  for (long top = Area.Top; top + Size <= Area.Bottom; ++top)
    for (long left = Area.Left; left + Size <= Area.Right; ++left) {
      bool filled = true;
      for (long y = top; filled && y < top + Size; ++y)
        for (long x = left; filled && x < left + Size; ++x) filled = is(x, y);
      if (filled) return true;
    }
  return false;
}

// The rows of the button's fonts show each font's own preview: a swatch of its colour before its
// name, at 100 % and zoomed to 200 % alike.
TEST_P(InspectorOnX11, AFontsRowShowsTheSwatchOfItsColour) {
  constexpr TAlphaColor caption = 0xFFE000E0;
  ASSERT_TRUE(StartWithButtonSelected(String(), caption));
  ASSERT_TRUE(Search("Font"));
  // The rows Font and Fonts: the button's fonts, each of that colour, are under the second.
  Click(FMain.X + 16, FMain.Y + 560);
  for (const char* zoom : {"", "200%"}) {
    SCOPED_TRACE(*zoom ? zoom : "100%");
    if (*zoom) {
      Click(FMain.X + FMain.Width - 50, FMain.Y + FMain.Height - 28);
      Keys("ctrl+a");
      Xdotool({"type", "--delay", "25", zoom});
      Keys("Return");
    }
    TXwdImage screen;
    const bool shown = PollUntil([&] { return Capture(screen) && HasSwatch(screen, Values(), caption & 0xFFFFFF, 6); },
                                 20000);
    if (!shown) SavePpm(screen, "app-x11-inspector-font-swatch.ppm");
    EXPECT_TRUE(shown) << "no swatch of the font's colour; see app-x11-inspector-font-swatch.ppm";
  }
  ExpectNoXErrors(FEditor.Stderr);
}

// The form's initial size edited in the inspector resizes the form on the desktop at once, at
// 100 % and zoomed to 150 % alike.
TEST_P(InspectorOnX11, AnInitialSizeEditResizesTheFormAtOnce) {
  ASSERT_TRUE(StartWithButtonSelected());
  // Escape selects the button's parent, then the form; the search leaves its InitialSize rows:
  // InitialSize, All, Height, Width.
  Keys("Escape");
  Keys("Escape");
  ASSERT_TRUE(Search("InitialSize"));
  auto formWidth = [&](long Expected) {
    long width = 0;
    const bool shown = PollUntil(
        [&] {
          TXwdImage screen;
          if (!Capture(screen)) return false;
          width = ColorBox(screen, FMain, TEditorTestProject::FormColor).Width();
          return std::labs(width - Expected) <= 2;
        },
        20000);
    return shown ? true : Failed("the form is " + std::to_string(width) + " wide, not " + std::to_string(Expected));
  };
  auto typeWidth = [&](int Width) {
    Click(FMain.X + 220, FMain.Y + 604);
    Keys("ctrl+a");
    Xdotool({"type", "--delay", "25", std::to_string(Width)});
    Keys("Return");
  };
  ASSERT_TRUE(formWidth(TEditorTestProject::FormWidth));
  typeWidth(400);
  EXPECT_TRUE(formWidth(400)) << "at 100 %";
  // The zoom box at the status row's right end.
  Click(FMain.X + FMain.Width - 50, FMain.Y + FMain.Height - 28);
  Keys("ctrl+a");
  Xdotool({"type", "--delay", "25", "150%"});
  Keys("Return");
  ASSERT_TRUE(formWidth(600));
  typeWidth(300);
  EXPECT_TRUE(formWidth(450)) << "at 150 %";
  ExpectNoXErrors(FEditor.Stderr);
}

// Pixels of Area far from its most common colour: the ink of its texts.
long Ink(const TXwdImage& Screen, const TArea& Area) {
  std::map<uint32_t, long> counts;
  for (long y = Area.Top; y < Area.Bottom; ++y)
    for (long x = Area.Left; x < Area.Right; ++x) ++counts[Screen.Pixel(static_cast<int>(x), static_cast<int>(y))];
  const uint32_t paper =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  long ink = 0;
  for (long y = Area.Top; y < Area.Bottom; ++y)
    for (long x = Area.Left; x < Area.Right; ++x) {
      const uint32_t p = Screen.Pixel(static_cast<int>(x), static_cast<int>(y));
      int difference = 0;
      for (int shift : {0, 8, 16}) difference += std::abs(int(p >> shift & 0xFF) - int(paper >> shift & 0xFF));
      ink += difference > 150;
    }
  return ink;
}

// A project kept with a search in the inspector opens with the search in the box as well as on
// the rows: on the form's Events tab, where the search hides OnLoaded, the box shows the text (not
// its empty hint), and clearing it brings OnLoaded back.
TEST_P(InspectorOnX11, ASearchKeptWithTheProjectComesBackInTheBox) {
  // The form: its button, then Escape to the button's parent and again to the form.
  ASSERT_TRUE(StartWithButtonSelected(u"Template"));
  Keys("Escape");
  Keys("Escape");
  // The kind tabs above the search box: All, Properties, Events.
  Click(FMain.X + 136, FMain.Y + 460);
  TArea box{FMain.X + 8, FMain.Y + 478, FMain.X + 290, FMain.Y + 497};
  TArea names{FMain.X + 8, FMain.Y + 528, FMain.X + 140, FMain.Y + FMain.Height - 10};
  TXwdImage searched, cleared;
  ASSERT_TRUE(Settled(searched));
  EXPECT_EQ(Ink(searched, names), 0) << "the kept search shows events";
  Click(FMain.X + 150, FMain.Y + 487);
  Keys("ctrl+a");
  Keys("BackSpace");
  const bool back = PollUntil([&] { return Capture(cleared) && Ink(cleared, names) > 0; }, 20000);
  if (!back) SavePpm(cleared, "app-x11-inspector-search-kept.ppm");
  EXPECT_TRUE(back) << "clearing the box brings no event back; see app-x11-inspector-search-kept.ppm";
  EXPECT_FALSE(SameArea(searched, cleared, box)) << "the box showed its empty hint while the search was on";
  ExpectNoXErrors(FEditor.Stderr);
}

// How far right the ink of each text row in Area (screen coordinates) reaches, top to bottom: ink
// is a pixel far from the area's most common colour.
std::vector<long> InkRowEnds(const TXwdImage& Screen, const TArea& Area) {
  std::map<uint32_t, int> counts;
  for (long y = Area.Top; y < Area.Bottom; ++y)
    for (long x = Area.Left; x < Area.Right; ++x) ++counts[Screen.Pixel(static_cast<int>(x), static_cast<int>(y))];
  const uint32_t paper =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  std::vector<long> ends;
  bool inRow = false;
  for (long y = Area.Top; y < Area.Bottom; ++y) {
    long end = -1;
    for (long x = Area.Left; x < Area.Right; ++x) {
      const uint32_t p = Screen.Pixel(static_cast<int>(x), static_cast<int>(y));
      int difference = 0;
      for (int shift : {0, 8, 16}) difference += std::abs(int(p >> shift & 0xFF) - int(paper >> shift & 0xFF));
      if (difference > 200) end = x;
    }
    if (end < 0) {
      inRow = false;
      continue;
    }
    if (!inRow) ends.push_back(end);
    ends.back() = std::max(ends.back(), end);
    inRow = true;
  }
  return ends;
}

// The context menu's glyphs, edited from the inspector (the ContextMenu form, its menu's Glyphs):
// the editor's preview names each glyph, so the rows' texts differ in length ("Add URL" is much
// shorter than "Open Folder" and "Rename Playlist"), where numbered placeholders would not.
TEST_P(InspectorOnX11, TheMenuGlyphsEditorNamesEachGlyph) {
  ASSERT_TRUE(StartEditor());
  TXwdImage before, screen;
  // The desktop's tab of the ContextMenu form, the fifth.
  const TArea desktop{FMain.X + 340, FMain.Y + 160, FMain.X + 700, FMain.Y + 400};
  ASSERT_TRUE(Capture(before));
  Click(FMain.X + 813, FMain.Y + 121);
  ASSERT_TRUE(PollUntil([&] { return Capture(screen) && !SameArea(before, screen, desktop); }, 20000))
      << "the ContextMenu form does not show";
  // The form alone heads the structure tree.
  Click(FMain.X + 70, FMain.Y + 210);
  ASSERT_TRUE(Search("Glyphs"));
  // The rows: Menu, then its Glyphs, whose value's button opens the editor.
  Click(FMain.X + 220, FMain.Y + 560);
  TX11Window dialog;
  ASSERT_TRUE(PollUntil(
      [&] {
        Click(FMain.X + 285, FMain.Y + 560);
        return FindWindow(FDisplay, "^Context Menu$", dialog, 3000);
      },
      30000))
      << "the menu glyphs editor does not open";
  // The preview's texts, right of the row numbers and the glyph column.
  const TArea texts{dialog.X + 70, dialog.Y + 150, dialog.X + 260, dialog.Y + 360};
  std::vector<long> ends;
  const bool named = PollUntil(
      [&] {
        if (!Capture(screen)) return false;
        ends = InkRowEnds(screen, texts);
        return ends.size() >= 9 && ends[1] - ends[4] >= 10 && ends[9 < ends.size() ? 9 : 8] - ends[4] >= 20;
      },
      20000);
  if (!named) SavePpm(screen, "app-x11-menu-glyphs.ppm");
  EXPECT_TRUE(named) << ends.size() << " rows; see app-x11-menu-glyphs.ppm";
  Keys("Escape");
  EXPECT_TRUE(FEditor.Running()) << FEditor.Stderr;
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, InspectorOnX11, ::testing::Bool(), Desktops);

}  // namespace
