// Where the editor's dialogs and their pop-ups land on a real screen, without a window manager
// (the program alone places its windows) and under openbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "zephse/main/EditorTestProject.h"

namespace {

class DialogsOnX11 : public EditorOnX11 {
 protected:
  // Opens the dialog of Keys, named Title, from the main window.
  bool OpenDialog(const std::string& Keys, const std::string& Title, TX11Window& Dialog) {
    Focus(FMain);
    this->Keys(Keys);
    if (!WaitShown(1, Keys + ": no dialog")) return false;
    return FindWindow(FDisplay, Title, Dialog, 5000) ? true : Failed(Keys + ": not the dialog " + Title);
  }
};

std::string Rect(const TX11Window& W) {
  return std::to_string(W.X) + "," + std::to_string(W.Y) + " " + std::to_string(W.Width) + "x" +
         std::to_string(W.Height);
}

// Every dialog the main window's shortcuts reach lies whole on the screen, centred where its form
// says: on the screen, or on the main window as far as the screen allows (the main window may be
// larger than a small screen). Under a window manager it has the manager's frame with its caption
// bar, as the main window has.
TEST_P(DialogsOnX11, ShortcutDialogsOpenWholeAndCentred) {
  ASSERT_TRUE(StartEditor());
  long width = 0, height = 0;
  ASSERT_TRUE(ScreenSize(width, height));
  const struct {
    const char* Keys;
    const char* Title;
    bool OnScreen;  // centred on the screen rather than on the main window
  } dialogs[] = {
      {"ctrl+p", "^Options$", true},
      // The project's description, opened right after the options.
      {"F4", "^Options$", true},
      {"F7", "^Localizations$", false},
      {"F8", "^Resource Repository$", false},
      {"F10", "^Custom Providers$", false},
      {"F11", "^Forms$", false},
      {"F12", "^Script Editor - Custom Variables", false},
  };
  // Left, right, top, bottom; a caption bar is thicker than the sides.
  auto expectCaptionBar = [&](const TX11Window& Window) {
    long frame[4] = {};
    const bool framed = FrameExtents(FDisplay, std::stoul(Window.Id), frame);
    if (!GetParam()) {
      EXPECT_FALSE(framed) << "a frame without a window manager";
      return;
    }
    ASSERT_TRUE(framed) << "no frame around " << Rect(Window);
    EXPECT_GT(frame[2], frame[3]) << "no caption bar above " << Rect(Window);
  };
  expectCaptionBar(FMain);
  const long mainX = FMain.X + FMain.Width / 2, mainY = FMain.Y + FMain.Height / 2;
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.Keys);
    TX11Window dialog;
    ASSERT_TRUE(OpenDialog(d.Keys, d.Title, dialog));
    const std::string where = Rect(dialog) + " beside the main window at " + Rect(FMain) + " on " +
                              std::to_string(width) + "x" + std::to_string(height);
    EXPECT_TRUE(dialog.X >= 0 && dialog.Y >= 0 && dialog.X + dialog.Width <= width && dialog.Y + dialog.Height <= height)
        << where;
    const long centreX = d.OnScreen ? width / 2 : mainX, centreY = d.OnScreen ? height / 2 : mainY;
    const long left = std::clamp(centreX - dialog.Width / 2, 0L, std::max(0L, width - dialog.Width));
    const long top = std::clamp(centreY - dialog.Height / 2, 0L, std::max(0L, height - dialog.Height));
    EXPECT_LE(std::labs(dialog.X - left), 4) << where;
    EXPECT_LE(std::labs(dialog.Y - top), 4) << where;
    expectCaptionBar(dialog);
    Keys("Escape");
    ASSERT_TRUE(WaitShown(0, std::string(d.Keys) + ": the dialog stays"));
  }
  ASSERT_TRUE(CloseEditor());
}

// The custom providers' Create list drops down from its button near the dialog's right edge: the
// pop-up is a window of its own, kept on the screen and tall enough for every kind it lists, not
// cut where the dialog ends.
TEST_P(DialogsOnX11, CreateListShowsWholeOnTheScreen) {
  ASSERT_TRUE(StartEditor());
  long width = 0, height = 0;
  ASSERT_TRUE(ScreenSize(width, height));
  TX11Window dialog;
  ASSERT_TRUE(OpenDialog("F10", "^Custom Providers$", dialog));
  // The Create button heads the button column, under the dialog's banner and search box.
  Click(dialog.X + dialog.Width - 60, dialog.Y + 99);
  ASSERT_TRUE(WaitShown(2, "the Create list did not drop down"));
  std::string ids;
  ASSERT_EQ(RunX11Tool(FDisplay, {"xdotool", "search", "--onlyvisible", "--classname", "zephse"}, &ids), 0);
  TX11Window popup;
  std::istringstream list(ids);
  for (std::string id; std::getline(list, id);) {
    if (id.empty() || id == FMain.Id || id == dialog.Id) continue;
    popup.Id = id;
    ASSERT_TRUE(ReadGeometry(FDisplay, popup));
  }
  ASSERT_FALSE(popup.Id.empty()) << ids;
  const std::string where = Rect(popup) + " from the dialog at " + Rect(dialog);
  EXPECT_TRUE(popup.X >= 0 && popup.Y >= 0 && popup.X + popup.Width <= width && popup.Y + popup.Height <= height)
      << where;
  // Its items as bands of text, top to bottom: the last ends inside the window, whose height
  // holds as many rows as there are items.
  TXwdImage screen;
  std::string error;
  ASSERT_TRUE(CaptureScreen(FDisplay, screen, error)) << error;
  const uint32_t paper = screen.Pixel(static_cast<int>(popup.X + popup.Width / 2), static_cast<int>(popup.Y + 2));
  auto inked = [&](long Y) {
    for (long x = popup.X + 30; x < popup.X + popup.Width - 6; ++x) {
      const uint32_t p = screen.Pixel(static_cast<int>(x), static_cast<int>(Y));
      int difference = 0;
      for (int shift : {0, 8, 16}) difference += std::abs(int(p >> shift & 0xFF) - int(paper >> shift & 0xFF));
      if (difference > 200) return true;
    }
    return false;
  };
  std::vector<std::pair<long, long>> bands;
  // Inside the border, right of the check boxes.
  for (long y = popup.Y + 3; y < popup.Y + popup.Height - 3; ++y) {
    if (!inked(y)) continue;
    if (bands.empty() || y - bands.back().second > 2)
      bands.push_back({y, y});
    else
      bands.back().second = y;
  }
  ASSERT_GE(bands.size(), 2u) << where;
  const long pitch = bands[1].first - bands[0].first, top = bands[0].first - popup.Y;
  EXPECT_GE(popup.Y + popup.Height - bands.back().second, 4) << where << ": the last of " << bands.size() << " items is cut";
  EXPECT_GE(popup.Height, static_cast<long>(bands.size()) * pitch + top - 4) << where;
  Keys("Escape");
  ASSERT_TRUE(WaitShown(1, "the Create list stays"));
  Focus(dialog);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the dialog stays"));
  ASSERT_TRUE(CloseEditor());
}

// The project's description (F4) shows the skin's preview: the 120 x 90 of its colour whole, in
// the page at the right of the page tree.
TEST_P(DialogsOnX11, TheSkinPageShowsThePreview) {
  const std::string project = TempDir() + "/Preview.zcs5proj";
  WriteEditorTestProject(UTF8ToString(project), true);
  ASSERT_TRUE(StartEditor(false, project));
  TX11Window dialog;
  ASSERT_TRUE(OpenDialog("F4", "^Options$", dialog));
  const uint32_t color = TEditorTestProject::PreviewColor & 0xFFFFFF;
  long count = 0, left = 0, top = 0, right = 0, bottom = 0;
  TXwdImage screen;
  auto find = [&] {
    std::string error;
    if (!CaptureScreen(FDisplay, screen, error)) return false;
    count = 0;
    left = top = LONG_MAX;
    right = bottom = LONG_MIN;
    for (long y = dialog.Y; y < dialog.Y + dialog.Height; ++y)
      for (long x = dialog.X; x < dialog.X + dialog.Width; ++x)
        if (screen.Pixel(static_cast<int>(x), static_cast<int>(y)) == color) {
          ++count;
          left = std::min(left, x);
          top = std::min(top, y);
          right = std::max(right, x + 1);
          bottom = std::max(bottom, y + 1);
        }
    return count == 120 * 90;
  };
  EXPECT_TRUE(PollUntil(find, 10000)) << count << " pixels of the preview's colour in " << Rect(dialog);
  EXPECT_TRUE(SavePpm(screen, "app-x11-skin-page.ppm"));
  EXPECT_EQ(right - left, 120);
  EXPECT_EQ(bottom - top, 90);
  // In the page, right of the tree (212 wide, from 8).
  EXPECT_GT(left - dialog.X, 220);
  // The page (511 high, the preview 34 below its top) ends above the footer (42 high), its lowest
  // group's frame in sight, and the dialog lies on the screen.
  const long pageBottom = top - 34 + 511;
  EXPECT_LE(pageBottom, dialog.Y + dialog.Height - 42) << Rect(dialog);
  long width = 0, height = 0;
  ASSERT_TRUE(ScreenSize(width, height));
  EXPECT_TRUE(dialog.X >= 0 && dialog.Y >= 0 && dialog.X + dialog.Width <= width && dialog.Y + dialog.Height <= height)
      << Rect(dialog);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the dialog stays"));
  ASSERT_TRUE(CloseEditor());
}

// The colour picker behind the desktop colour's swatch (left end of the status row): letters past
// F typed into its code field type nothing, so the code keeps its colour; OK changes nothing.
TEST_P(DialogsOnX11, TheColourCodeFieldTakesNoLettersPastF) {
  ASSERT_TRUE(StartEditor());
  // The desktop's background, below the form and right of the panels.
  const int bx = static_cast<int>(FMain.X + FMain.Width - 80), by = static_cast<int>(FMain.Y + FMain.Height - 90);
  std::string error;
  TXwdImage screen;
  ASSERT_TRUE(CaptureScreen(FDisplay, screen, error)) << error;
  const uint32_t background = screen.Pixel(bx, by);
  // The swatch: a dark square of one colour, 18 pixels or more across.
  const int y = static_cast<int>(FMain.Y + FMain.Height - 28);
  int swatch = -1;
  for (int x = static_cast<int>(std::max(0L, FMain.X)); x + 20 < screen.Width && swatch < 0; ++x) {
    const uint32_t c = screen.Pixel(x, y);
    if (((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3 >= 128 || screen.Pixel(x, y - 6) != c ||
        screen.Pixel(x, y + 6) != c)
      continue;
    int run = 0;
    while (run < 18 && screen.Pixel(x + run, y) == c) ++run;
    if (run == 18) swatch = x;
  }
  ASSERT_GE(swatch, 0) << "no desktop colour swatch";
  Focus(FMain);
  Click(swatch + 9, y);
  ASSERT_TRUE(WaitShown(1, "the swatch opens no colour picker"));
  TX11Window dialog;
  ASSERT_TRUE(FindWindow(FDisplay, "^Color$", dialog, 5000)) << "not the colour picker";
  // The code field, below the channel edits at the right; then OK in the footer.
  Focus(dialog);
  Click(dialog.X + 440, dialog.Y + 300);
  Keys("ctrl+a");
  Xdotool({"type", "--delay", "25", "zz"});
  Click(dialog.X + 338, dialog.Y + 473);
  ASSERT_TRUE(WaitShown(0, "the colour picker stays"));
  // The desktop would repaint in a new colour at once.
  const bool changed =
      PollUntil([&] { return CaptureScreen(FDisplay, screen, error) && screen.Pixel(bx, by) != background; }, 3000);
  char text[32];
  std::snprintf(text, sizeof text, "%06X, not %06X", screen.Pixel(bx, by) & 0xFFFFFF, background & 0xFFFFFF);
  EXPECT_FALSE(changed) << "the desktop's colour changed to " << text;
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// The colour picker of the Options' Editing page (its first swatch) is the component library's
// colour dialog: the picker starts at the dialog's top, no band above it, and the palette shows
// whole, down to the last tint under blue (a light blue, 3333FF), above the buttons.
TEST_P(DialogsOnX11, TheSwatchColourPickerShowsWhole) {
  ASSERT_TRUE(StartEditor());
  TX11Window options;
  ASSERT_TRUE(OpenDialog("ctrl+p", "^Options$", options));
  std::string error;
  TXwdImage screen;
  // The page tree's rows are 17 pixels high: the focused first row's band, across the tree.
  const int bandX = static_cast<int>(options.X + 150);
  long band = 0;
  auto bandHeight = [&] {
    if (!CaptureScreen(FDisplay, screen, error)) return false;
    const uint32_t back = screen.Pixel(bandX, static_cast<int>(options.Y + 20));
    long top = -1, bottom = -1;
    for (long y = options.Y + 20; y < options.Y + 80 && bottom < 0; ++y) {
      const bool in = screen.Pixel(bandX, static_cast<int>(y)) != back;
      if (in && top < 0) top = y;
      if (!in && top >= 0) bottom = y;
    }
    band = bottom - top;
    return top >= 0 && bottom >= 0;
  };
  EXPECT_TRUE(PollUntil([&] { return bandHeight() && band == 17; }, 10000)) << "the focused row is " << band << " high";
  // The Editing page in the page tree (its sixth row: Skin, Fonts, Hints, Tray Icon, Editor,
  // Editing), then its first swatch (the desktop's background).
  Click(options.X + 83, options.Y + 123);
  const long sx = options.X + 569, sy = options.Y + 241;
  ASSERT_TRUE(PollUntil(
      [&] {
        return CaptureScreen(FDisplay, screen, error) &&
               screen.Pixel(static_cast<int>(sx), static_cast<int>(sy)) == 0x515151;
      },
      10000))
      << "no swatch of the desktop's background on the Editing page " << error;
  Click(sx, sy);
  ASSERT_TRUE(WaitShown(2, "the swatch opens no colour picker"));
  TX11Window picker;
  ASSERT_TRUE(FindWindow(FDisplay, "^Color$", picker, 5000)) << "not the colour dialog";
  // The gamut's top edge: the first row with a nearly pure red (its left end, hue 0).
  auto gamutTop = [&] {
    for (long y = picker.Y; y < picker.Y + picker.Height; ++y)
      for (long x = picker.X; x < picker.X + picker.Width / 2; ++x) {
        const uint32_t p = screen.Pixel(static_cast<int>(x), static_cast<int>(y));
        if ((p >> 16 & 0xFF) > 240 && (p >> 8 & 0xFF) < 24 && (p & 0xFF) < 24) return y;
      }
    return picker.Y + picker.Height;
  };
  long top = 0;
  TArea tint;
  const bool whole = PollUntil(
      [&] {
        if (!CaptureScreen(FDisplay, screen, error)) return false;
        top = gamutTop();
        tint = ColorBox(screen, picker, 0x3333FF);
        return top - picker.Y < 40 && tint.Height() >= 16 && tint.Bottom < picker.Y + picker.Height - 40;
      },
      5000);
  if (!whole) SavePpm(screen, TempDir() + "/swatch-colour-picker.ppm");
  EXPECT_LT(top - picker.Y, 40) << "a band above the picker in " << Rect(picker);
  EXPECT_GE(tint.Height(), 16) << "the palette's last tints are cut in " << Rect(picker);
  EXPECT_LT(tint.Bottom, picker.Y + picker.Height - 40) << Rect(picker);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(1, "the colour picker stays"));
  Focus(options);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the options stay"));
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// A click on the toolbar's Options button before its hint's pause ends opens the dialog and no
// hint: the hint of the button ("Options (Ctrl+P)") does not show up over the dialog afterwards.
TEST_P(DialogsOnX11, AClickedButtonsHintStaysAwayFromItsDialog) {
  ASSERT_TRUE(StartEditor());
  // The last toolbar button, in the row under the menu bar.
  Xdotool({"mousemove", std::to_string(FMain.X + 900), std::to_string(FMain.Y + 40), "click", "1"});
  ASSERT_TRUE(WaitShown(1, "the Options button opens no dialog"));
  TX11Window dialog;
  ASSERT_TRUE(FindWindow(FDisplay, "^Options$", dialog, 5000)) << "not the Options dialog";
  // The hint would come half a second after the pointer reached the button.
  EXPECT_FALSE(PollUntil([&] { return FWatcher->ShownWindows() > FBaseline + 1; }, 3000))
      << "a hint showed over the Options dialog";
  Focus(dialog);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the dialog stays"));
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// The Resource Repository's controls keep their margins to the window's edges once it has grown
// to its smallest size, in the light and the dark appearance: Close ends 8 pixels above the bottom
// and the list 8 pixels left of the right edge (an empty band lay below Close and beside the list).
TEST_P(DialogsOnX11, TheResourceRepositoryKeepsItsMarginsToTheEdges) {
  for (const char* appearance : {"1", "2"}) {
    SCOPED_TRACE(appearance);
    const std::string config = ConfigFile(FProgram);
    std::filesystem::create_directories(config.substr(0, config.rfind('/')));
    std::ofstream(config) << "[SkinEditor]\r\nDarkMode=" << appearance << "\r\n";
    ASSERT_TRUE(StartEditor());
    TX11Window dialog;
    ASSERT_TRUE(OpenDialog("F8", "^Resource Repository$", dialog));
    // From the window's edge inward, the pixels of the form's own colour before the first of
    // another: along the column through Close, up from the bottom; along the row through the
    // list, in from the right.
    long below = -1, beside = -1;
    const bool kept = PollUntil(
        [&] {
          TXwdImage screen;
          std::string error;
          if (!CaptureScreen(FDisplay, screen, error)) return false;
          const int right = int(dialog.X + dialog.Width - 1), bottom = int(dialog.Y + dialog.Height - 1);
          const uint32_t form = screen.Pixel(right - 2, bottom - 2);
          below = beside = 0;
          while (below < 100 && screen.Pixel(right - 40, bottom - int(below)) == form) ++below;
          while (beside < 100 && screen.Pixel(right - int(beside), int(dialog.Y + dialog.Height / 2)) == form) ++beside;
          return below > 0 && below <= 10 && beside > 0 && beside <= 10;
        },
        20000);
    EXPECT_TRUE(kept) << below << " pixels below Close, " << beside << " beside the list";
    Keys("Escape");
    ASSERT_TRUE(WaitShown(0, "the dialog stays"));
    ASSERT_TRUE(CloseEditor());
  }
}

// Beside Close, the Resource Repository warns in words that Close undoes nothing: right of the
// warning icon, on the label's line 29 pixels above the bottom, there is text.
TEST_P(DialogsOnX11, TheResourceRepositoryWarnsThatCloseUndoesNothing) {
  ASSERT_TRUE(StartEditor());
  TX11Window dialog;
  ASSERT_TRUE(OpenDialog("F8", "^Resource Repository$", dialog));
  long ink = 0;
  TXwdImage screen;
  const bool shown = PollUntil(
      [&] {
        std::string error;
        if (!CaptureScreen(FDisplay, screen, error)) return false;
        const int bottom = int(dialog.Y + dialog.Height - 1);
        const uint32_t form = screen.Pixel(int(dialog.X + dialog.Width - 3), bottom - 2);
        ink = 0;
        for (int y = bottom - 34; y < bottom - 8; ++y)
          for (int x = int(dialog.X + 40); x < int(dialog.X + 400); ++x) {
            const uint32_t p = screen.Pixel(x, y);
            int difference = 0;
            for (int shift : {0, 8, 16}) difference += std::abs(int(p >> shift & 0xFF) - int(form >> shift & 0xFF));
            if (difference > 100) ++ink;
          }
        return ink > 200;  // without the text some 20 pixels of the band differ from the form
      },
      20000);
  if (!shown) SavePpm(screen, TempDir() + "/resource-repository-warning.ppm");
  EXPECT_TRUE(shown) << ink << " pixels of text beside Close";
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the dialog stays"));
  ASSERT_TRUE(CloseEditor());
}

INSTANTIATE_TEST_SUITE_P(Desktops, DialogsOnX11, ::testing::Bool(), Desktops);

}  // namespace
