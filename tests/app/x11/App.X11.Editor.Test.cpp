// The editor on a private X server, driven as a user drives it: clicks and keys through xdotool,
// windows counted on the screen. Each case runs without a window manager and under openbox.
// Menus and dialogs opened and closed in quick succession once ended the program with an X
// error; a lost display must not lose the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/ZephseProcess.h"
#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "zephse/main/EditorTestProject.h"

namespace {

using namespace std::chrono_literals;

// A first start on a screen smaller than the window's stored size keeps the window whole on it,
// down to the status row at the bottom of the desktop area.
TEST_P(EditorOnX11, FirstStartAsksTheLanguageAndKeepsTheSettings) {
  ASSERT_TRUE(StartEditor(true));
  long width = 0, height = 0;
  ASSERT_TRUE(ScreenSize(width, height));
  EXPECT_TRUE(FMain.X >= 0 && FMain.Y >= 0 && FMain.X + FMain.Width <= width && FMain.Y + FMain.Height <= height)
      << FMain.Geometry << " on " << width << " x " << height;
  std::string error;
  EXPECT_TRUE(
      PollUntil([&] { return CaptureScreen(FDisplay, FScreen, error) && StatusRowOnScreen(FScreen, FMain); }, 20000))
      << "the status row is cut at the screen's edge " << error;
  ASSERT_TRUE(CloseEditor());
  EXPECT_TRUE(FileHasText(ConfigFile(FProgram), "[SkinEditor]"));
  ExpectNoXErrors(FEditor.Stderr);
}

// Each menu of the bar opened by a click and closed by a click beside it, the File menu sixty
// times at a user's pace. A menu counts as open while a window lies over the main window just
// below its caption: a hint that comes or goes meanwhile (of what lay under the pointer at the
// start) is no menu.
TEST_P(EditorOnX11, MenusOpenAndCloseByMouse) {
  ASSERT_TRUE(StartEditor());
  const auto captions = MenuCaptions(FScreen, FMain);
  ASSERT_GE(captions.size(), 5u) << "no menu bar in " << FMain.Geometry;
  const long y = FMain.Y + 10, beside = captions[4].second + 150;
  for (size_t menu = 0; menu < 5; ++menu) {
    const long x = (captions[menu].first + captions[menu].second) / 2;
    const int closed = FWatcher->ShownWindowsAt(x, y + 30);
    auto open = [&](bool Open, int Opening) {
      const bool settled = PollUntil(
          [&] { return !FEditor.Running() || FWatcher->ShownWindowsAt(x, y + 30) == closed + (Open ? 1 : 0); }, 20000);
      return settled && FEditor.Running() ? true
                                          : Failed("menu " + std::to_string(menu) + (Open ? " did not open" : " did not close") +
                                                   " at opening " + std::to_string(Opening));
    };
    const int openings = menu == 0 ? 60 : 5;
    for (int i = 0; i < openings; ++i) {
      Click(x, y);
      ASSERT_TRUE(open(true, i + 1));
      std::this_thread::sleep_for(100ms + 50ms * (i % 4));
      Click(beside, y);
      ASSERT_TRUE(open(false, i + 1));
    }
  }
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

struct TDialog {
  const char* Keys;
  const char* Title;  // a regular expression; empty for a message box, named like the program
  bool Ok;            // Enter takes the dialog's default button, at no cost
};

// The dialogs behind the main window's shortcuts, opened and closed with Escape (and with Enter
// where that changes nothing), the options dialog twenty times in a row.
TEST_P(EditorOnX11, DialogsOpenAndCloseFromTheirShortcuts) {
  ASSERT_TRUE(StartEditor());
  const TDialog dialogs[] = {
      {"ctrl+p", "^Options$", true},
      {"F4", "^Options$", true},  // the project's description
      {"F7", "^Localizations$", false},
      {"F10", "^Custom Providers$", false},
      {"F12", "^Script Editor - Custom Variables", false},
      {"F8", "^Resource Repository$", false},
      {"F11", "^Forms$", false},
      {"ctrl+o", "^Open$", false},
      {"ctrl+shift+s", "^Save As$", false},
      {"F9", "^Save As$", false},  // a project never saved is built to a file asked for
      {"ctrl+shift+F9", "^Save As$", false},
      {"ctrl+F9", "", true},  // no player to run the skin in: a message says so
  };
  auto round = [&](const TDialog& Dialog, const char* Close, int Number) {
    const std::string what = std::string(Dialog.Keys) + " then " + Close + " (" + std::to_string(Number) + ")";
    Focus(FMain);
    Keys(Dialog.Keys);
    if (!WaitShown(1, what + ": no dialog")) return false;
    TX11Window dialog;
    if (*Dialog.Title && !FindWindow(FDisplay, Dialog.Title, dialog, 5000)) return Failed(what + ": not the dialog");
    Keys(Close);
    return WaitShown(0, what + ": the dialog stays");
  };
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(round(dialogs[0], "Escape", i + 1));
  for (const TDialog& dialog : dialogs) {
    ASSERT_TRUE(round(dialog, "Escape", 1));
    if (dialog.Ok) ASSERT_TRUE(round(dialog, "Return", 1));
  }
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

struct TBox {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

// The bounding box of the largest 4-connected region of warm pixels (red above blue) of Screen
// within Area: on the editor's cool-grey window, the skin form of a warm template.
TBox WarmestRegion(const TXwdImage& Screen, const TBox& Area) {
  auto warm = [&](int X, int Y) {
    const uint32_t p = Screen.Pixel(X, Y);
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r >= g && r - b >= 24;
  };
  std::vector<bool> seen(size_t(Screen.Width) * Screen.Height);
  TBox best;
  long bestCount = 0;
  for (int y = Area.Top; y < Area.Bottom; ++y)
    for (int x = Area.Left; x < Area.Right; ++x) {
      if (seen[size_t(y) * Screen.Width + x] || !warm(x, y)) continue;
      TBox box{x, y, x + 1, y + 1};
      long count = 0;
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[size_t(y) * Screen.Width + x] = true;
      while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        ++count;
        box = {std::min(box.Left, cx), std::min(box.Top, cy), std::max(box.Right, cx + 1),
               std::max(box.Bottom, cy + 1)};
        for (auto [nx, ny] : {std::pair{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}}) {
          if (nx < Area.Left || ny < Area.Top || nx >= Area.Right || ny >= Area.Bottom) continue;
          const size_t at = size_t(ny) * Screen.Width + nx;
          if (seen[at] || !warm(nx, ny)) continue;
          seen[at] = true;
          stack.push_back({nx, ny});
        }
      }
      if (count > bestCount) bestCount = count, best = box;
    }
  return best;
}

// Waits until Ember's main form (400 x 150) shows in Window: true with its box on the screen.
bool EmberFormShows(const std::string& Display, const TX11Window& Window, TXwdImage& Screen, TBox& Form,
                    std::string& Error) {
  const TBox window{int(std::max(0L, Window.X)), int(std::max(0L, Window.Y)), int(Window.X + Window.Width),
                    int(Window.Y + Window.Height)};
  return PollUntil(
      [&] {
        if (!CaptureScreen(Display, Screen, Error)) return false;
        Form = WarmestRegion(Screen, {window.Left, window.Top, std::min(window.Right, Screen.Width),
                                      std::min(window.Bottom, Screen.Height)});
        return std::abs(Form.Width() - 400) <= 4 && std::abs(Form.Height() - 150) <= 4;
      },
      30000);
}

// A first start with an empty profile takes the language offered and opens a new skin from the
// first template: the design desktop shows Ember's main form (400 x 150) in its many colours, and
// the structure tree beside it draws its nodes' glyphs.
TEST_P(EditorOnX11, FirstStartShowsEmberOnTheDesktop) {
  ASSERT_TRUE(StartEditor(true));
  const TBox window{int(std::max(0L, FMain.X)), int(std::max(0L, FMain.Y)), int(FMain.X + FMain.Width),
                    int(FMain.Y + FMain.Height)};
  std::string error;
  TBox form;
  std::set<uint32_t> colours;
  bool formShown = false;
  int accent = 0;
  // The structure tree may draw its glyphs a moment after the form shows.
  const bool shown = PollUntil(
      [&] {
        if (!CaptureScreen(FDisplay, FScreen, error)) return false;
        const TBox area{window.Left, window.Top, std::min(window.Right, FScreen.Width),
                        std::min(window.Bottom, FScreen.Height)};
        form = WarmestRegion(FScreen, area);
        colours.clear();
        for (int y = form.Top; y < form.Bottom; ++y)
          for (int x = form.Left; x < form.Right; ++x) colours.insert(FScreen.Pixel(x, y));
        formShown = std::abs(form.Width() - 400) <= 4 && std::abs(form.Height() - 150) <= 4 && colours.size() >= 300;
        // Left of the desktop and below its top edge lie the structure and inspector panels; of
        // them only the structure glyphs carry the accent blue.
        accent = 0;
        for (int y = form.Top; y < std::min(window.Bottom, FScreen.Height); ++y)
          for (int x = window.Left; x < form.Left - 40; ++x) {
            const uint32_t p = FScreen.Pixel(x, y);
            accent += std::abs(int(p >> 16 & 0xFF) - 0) <= 12 && std::abs(int(p >> 8 & 0xFF) - 110) <= 12 &&
                      std::abs(int(p & 0xFF) - 200) <= 12;
          }
        return formShown && accent >= 6;
      },
      30000);
  const std::string where = std::to_string(form.Left) + "," + std::to_string(form.Top) + " " +
                            std::to_string(form.Width()) + " x " + std::to_string(form.Height());
  if (!shown) SavePpm(FScreen, TempDir() + "/first-start.ppm");
  EXPECT_TRUE(formShown) << "the warmest region is " << where << " with " << colours.size() << " colours " << error;
  EXPECT_GE(accent, 6) << "no structure glyphs left of the form at " << where;
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// The toolbar's buttons take no keyboard: at the first start none of them shows the focused face,
// which reads as pressed. New, the first of them, looks as Open beside it does.
TEST_P(EditorOnX11, FirstStartShowsNoToolbarButtonPressed) {
  ASSERT_TRUE(StartEditor(true));
  // The most common colour inside a button (its face), in the toolbar row under the menu bar.
  auto face = [&](long Left) {
    std::map<uint32_t, int> counts;
    for (long y = FMain.Y + 30; y < FMain.Y + 50; ++y)
      for (long x = FMain.X + Left; x < FMain.X + Left + 48; ++x)
        ++counts[FScreen.Pixel(static_cast<int>(x), static_cast<int>(y))];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  };
  std::string error;
  uint32_t newFace = 0, openFace = 0;
  const bool alike = PollUntil(
      [&] {
        if (!CaptureScreen(FDisplay, FScreen, error)) return false;
        newFace = face(10);
        openFace = face(80);
        return newFace == openFace;
      },
      5000);
  if (!alike) SavePpm(FScreen, TempDir() + "/toolbar-first-start.ppm");
  EXPECT_TRUE(alike) << std::hex << "New's face " << newFace << ", Open's " << openFace << " " << error;
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// The height of the dark display panel across the top of Ember's main form whose box on the
// screen is Form, shown at Scale times its size: down the column a little inside the form's left
// edge (left of every control), from the first nearly black row to the lighter frame below it.
int DisplayPanelHeight(const TXwdImage& Screen, const TBox& Form, int Scale) {
  const int x = Form.Left + 20 * Scale;
  auto sum = [&](int Y) {
    const uint32_t p = Screen.Pixel(x, Y);
    return int(p >> 16 & 0xFF) + int(p >> 8 & 0xFF) + int(p & 0xFF);
  };
  int top = -1;
  for (int y = Form.Top + 4 * Scale; y < std::min(Form.Bottom, Screen.Height); ++y) {
    if (top < 0 && sum(y) < 70) top = y;
    if (top >= 0 && sum(y) > 90) return y - top;
  }
  return -1;
}

// Zoomed to 200 %, Ember's main form is its picture at twice the size: the display panel drawn
// by its background's border parts doubles with the controls on it.
TEST_P(EditorOnX11, ZoomScalesTheBackgroundsBordersWithTheForm) {
  ASSERT_TRUE(StartEditor(true));
  const TBox window{int(std::max(0L, FMain.X)), int(std::max(0L, FMain.Y)), int(FMain.X + FMain.Width),
                    int(FMain.Y + FMain.Height)};
  std::string error;
  TBox form;
  auto formIs = [&](int Width, int Height) {
    return PollUntil(
        [&] {
          if (!CaptureScreen(FDisplay, FScreen, error)) return false;
          form = WarmestRegion(FScreen, {window.Left, window.Top, std::min(window.Right, FScreen.Width),
                                         std::min(window.Bottom, FScreen.Height)});
          return std::abs(form.Width() - Width) <= 4 && std::abs(form.Height() - Height) <= 4;
        },
        30000);
  };
  ASSERT_TRUE(formIs(400, 150)) << "Ember's form does not show";
  const int panel = DisplayPanelHeight(FScreen, form, 1);
  ASSERT_GT(panel, 40) << "no display panel at the form's top";
  Focus(FMain);
  Click(FMain.X + FMain.Width - 50, FMain.Y + FMain.Height - 28);
  Keys("ctrl+a");
  Xdotool({"type", "--delay", "25", "200%"});
  Keys("Return");
  // The form may reach beyond the desktop area: its top-left part shows.
  int zoomed = -1;
  EXPECT_TRUE(PollUntil(
      [&] {
        if (!CaptureScreen(FDisplay, FScreen, error)) return false;
        form = WarmestRegion(FScreen, {window.Left, window.Top, std::min(window.Right, FScreen.Width),
                                       std::min(window.Bottom, FScreen.Height)});
        zoomed = form.Height() >= 250 ? DisplayPanelHeight(FScreen, form, 2) : -1;
        return std::abs(zoomed - 2 * panel) <= 4;
      },
      20000))
      << "the display panel is " << zoomed << " high at 200 %, " << panel << " at 100 %";
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// The zoom is kept between starts: started at 200 %, the editor draws Ember's new skin once at that
// zoom, pixel for pixel as the same skin made at 100 % and zoomed after, and at 100 % as a form
// made at 100 %.
TEST_P(EditorOnX11, ASkinMadeWhileZoomedLooksAsOneZoomedAfter) {
  UseOwnProgramFolder("zoomed-start");
  const std::string config = ConfigFile(FProgram);
  std::filesystem::create_directories(config.substr(0, config.rfind('/')));
  std::ofstream(config) << "\r\n[SkinEditor]\r\nZoomFactor=200\r\n";
  ASSERT_TRUE(StartEditor());
  // Off the form, as it is when the zoom box was used.
  Xdotool({"mousemove", std::to_string(FMain.X + FMain.Width - 50), std::to_string(FMain.Y + FMain.Height - 28)});
  const TBox window{int(std::max(0L, FMain.X)), int(std::max(0L, FMain.Y)), int(FMain.X + FMain.Width),
                    int(FMain.Y + FMain.Height)};
  std::string error;
  TBox form;
  int panel = -1;
  // Waits for Ember's form at Scale, its display panel Panel high (any height when 0).
  auto formAt = [&](int Scale, int Panel) {
    return PollUntil(
        [&] {
          if (!CaptureScreen(FDisplay, FScreen, error)) return false;
          form = WarmestRegion(FScreen, {window.Left, window.Top, std::min(window.Right, FScreen.Width),
                                         std::min(window.Bottom, FScreen.Height)});
          if (Scale == 1 && (std::abs(form.Width() - 400) > 4 || std::abs(form.Height() - 150) > 4)) return false;
          if (Scale == 2 && form.Height() < 250) return false;
          panel = DisplayPanelHeight(FScreen, form, Scale);
          return Panel == 0 ? panel > 40 * Scale : std::abs(panel - Panel) <= 4;
        },
        30000);
  };
  auto zoom = [&](const std::string& Percent) {
    Focus(FMain);
    Click(FMain.X + FMain.Width - 50, FMain.Y + FMain.Height - 28);
    Keys("ctrl+a");
    Xdotool({"type", "--delay", "25", Percent});
    Keys("Return");
  };
  const bool started = formAt(2, 0);
  if (!started) SavePpm(FScreen, TempDir() + "/zoomed-start.ppm");
  ASSERT_TRUE(started) << "no form at 200 % after the start: its display panel is " << panel << " high, the form "
                       << form.Width() << " x " << form.Height() << " " << error;
  const int startPanel = panel;
  // The form's top-left part, which the desktop shows at any window size.
  const TArea area{form.Left, form.Top, form.Left + 300, form.Top + 120};
  std::vector<uint32_t> atStart, zoomedAfter;
  ASSERT_TRUE(SettledPixels(FDisplay, {area}, atStart));

  zoom("100%");
  ASSERT_TRUE(formAt(1, 0)) << "at 100 % the form is " << form.Width() << " x " << form.Height();
  EXPECT_LE(std::abs(startPanel - 2 * panel), 4) << "the display panel is " << startPanel << " high at the start, "
                                                 << panel << " at 100 %";
  zoom("200%");
  ASSERT_TRUE(formAt(2, startPanel)) << "zoomed after, the display panel is " << panel << " high";
  ASSERT_TRUE(SettledPixels(FDisplay, {area}, zoomedAfter, 30000, &FScreen));
  ASSERT_EQ(zoomedAfter.size(), atStart.size());
  size_t differ = 0;
  for (size_t i = 0; i < atStart.size(); ++i) differ += atStart[i] != zoomedAfter[i];
  if (differ) SavePpm(FScreen, TempDir() + "/zoomed-after.ppm");
  EXPECT_EQ(differ, 0u) << "of " << atStart.size() << " pixels of the form's top-left part";
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// The rulers above and left of the design desktop draw only the edge they share with it: a long
// grey line runs along the horizontal ruler's bottom and the vertical ruler's right, none along
// their outer edges.
TEST_P(EditorOnX11, TheRulersBorderOnlyTheDesktopSide) {
  ASSERT_TRUE(StartEditor(true));
  const TBox window{int(std::max(0L, FMain.X)), int(std::max(0L, FMain.Y)), int(FMain.X + FMain.Width),
                    int(FMain.Y + FMain.Height)};
  std::string error;
  TBox form;
  ASSERT_TRUE(EmberFormShows(FDisplay, FMain, FScreen, form, error)) << "Ember's form does not show " << error;
  // The share of a line's pixels in the rulers' border grey.
  auto grey = [&](int X0, int Y0, int X1, int Y1) {
    int count = 0, all = 0;
    for (int y = Y0; y <= Y1; ++y)
      for (int x = X0; x <= X1; ++x, ++all) count += (FScreen.Pixel(x, y) & 0xFFFFFF) == 0x808080;
    return all ? double(count) / all : 0.0;
  };
  int bottom = -1, right = -1;
  for (int y = form.Top - 1; y > window.Top && bottom < 0; --y)
    if (grey(form.Left, y, form.Right - 1, y) > 0.95) bottom = y;
  for (int x = form.Left - 1; x > window.Left && right < 0; --x)
    if (grey(x, form.Top, x, form.Bottom - 1) > 0.95) right = x;
  const std::string where = "form at " + std::to_string(form.Left) + "," + std::to_string(form.Top);
  ASSERT_GT(bottom, 0) << "no line along the horizontal ruler's desktop side above the " << where;
  ASSERT_GT(right, 0) << "no line along the vertical ruler's desktop side left of the " << where;
  // A ruler is 20 pixels across at 96 dpi; its outer edge and the pixel beyond carry no line.
  for (int d : {19, 20}) {
    EXPECT_LT(grey(form.Left, bottom - d, form.Right - 1, bottom - d), 0.5) << "a line at the ruler's top, " << where;
    EXPECT_LT(grey(right - d, form.Top, right - d, form.Bottom - 1), 0.5) << "a line at the ruler's left, " << where;
  }
  if (HasFailure()) SavePpm(FScreen, TempDir() + "/rulers.ppm");
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// In the dark appearance the rulers take the editor's dark colours: their strips along Ember's form
// are dark, not the light appearance's near-white.
TEST_P(EditorOnX11, TheRulersFollowTheDarkAppearance) {
  const std::string config = ConfigFile(FProgram);
  std::filesystem::create_directories(config.substr(0, config.rfind('/')));
  std::ofstream(config) << "[SkinEditor]\r\nDarkMode=2\r\n";
  ASSERT_TRUE(StartEditor());
  const TBox window{int(std::max(0L, FMain.X)), int(std::max(0L, FMain.Y)), int(FMain.X + FMain.Width),
                    int(FMain.Y + FMain.Height)};
  std::string error;
  TBox form;
  ASSERT_TRUE(EmberFormShows(FDisplay, FMain, FScreen, form, error)) << "Ember's form does not show " << error;
  auto share = [&](int X0, int Y0, int X1, int Y1, auto Test) {
    int count = 0, all = 0;
    for (int y = Y0; y <= Y1; ++y)
      for (int x = X0; x <= X1; ++x, ++all) count += Test(FScreen.Pixel(x, y) & 0xFFFFFF);
    return all ? double(count) / all : 0.0;
  };
  auto grey = [](uint32_t C) { return C == 0x808080; };
  auto light = [](uint32_t C) { return (C & 0xFF) >= 0xC0 && ((C >> 8) & 0xFF) >= 0xC0 && (C >> 16) >= 0xC0; };
  int bottom = -1, right = -1;
  for (int y = form.Top - 1; y > window.Top && bottom < 0; --y)
    if (share(form.Left, y, form.Right - 1, y, grey) > 0.95) bottom = y;
  for (int x = form.Left - 1; x > window.Left && right < 0; --x)
    if (share(x, form.Top, x, form.Bottom - 1, grey) > 0.95) right = x;
  ASSERT_GT(bottom, 0) << "no horizontal ruler above the form at " << form.Left << "," << form.Top;
  ASSERT_GT(right, 0) << "no vertical ruler left of the form at " << form.Left << "," << form.Top;
  EXPECT_LT(share(form.Left, bottom - 15, form.Right - 1, bottom - 3, light), 0.3) << "the horizontal ruler is light";
  EXPECT_LT(share(right - 15, form.Top, right - 3, form.Bottom - 1, light), 0.3) << "the vertical ruler is light";
  if (HasFailure()) SavePpm(FScreen, TempDir() + "/dark-rulers.ppm");
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// In the dark appearance the script editor's line-number gutter is dark as the text beside it,
// not the platform's light button face.
TEST_P(EditorOnX11, TheScriptEditorsGutterFollowsTheDarkAppearance) {
  const std::string config = ConfigFile(FProgram);
  std::filesystem::create_directories(config.substr(0, config.rfind('/')));
  std::ofstream(config) << "[SkinEditor]\r\nDarkMode=2\r\n";
  ASSERT_TRUE(StartEditor());
  Focus(FMain);
  Keys("F12");
  ASSERT_TRUE(WaitShown(1, "no script editor"));
  TX11Window script;
  ASSERT_TRUE(FindWindow(FDisplay, "^Script Editor - Custom Variables", script, 5000));
  // The editor's frame lies 8 pixels inside the dialog; its gutter, two digits and a margin wide,
  // at its left, down past the first line's number.
  const int left = int(script.X + 10), right = int(script.X + 30), top = int(script.Y + 40),
            bottom = int(script.Y + 300);
  auto lightShare = [&] {
    int light = 0, all = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x, ++all) {
        const uint32_t p = FScreen.Pixel(x, y);
        light += (p & 0xFF) >= 0xC0 && (p >> 8 & 0xFF) >= 0xC0 && (p >> 16 & 0xFF) >= 0xC0;
      }
    return double(light) / all;
  };
  std::string error;
  // The dialog is drawn once its editor's text area is: dark a little inside its right edge.
  ASSERT_TRUE(PollUntil(
      [&] {
        if (!CaptureScreen(FDisplay, FScreen, error)) return false;
        const uint32_t p = FScreen.Pixel(int(script.X + 700), int(script.Y + 200));
        return p != 0 && (p & 0xFF) < 0x60 && (p >> 8 & 0xFF) < 0x60 && (p >> 16 & 0xFF) < 0x60;
      },
      20000))
      << "the script editor's text area is not dark " << error;
  EXPECT_TRUE(PollUntil([&] { return CaptureScreen(FDisplay, FScreen, error) && lightShare() < 0.1; }, 5000))
      << lightShare() << " of the gutter is light";
  if (HasFailure()) SavePpm(FScreen, TempDir() + "/dark-gutter.ppm");
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the script editor stays"));
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// A control dragged out of its parent is no longer drawn, but its selection frame still shows
// where it is: a press inside that frame takes it again, and it can be dragged back.
TEST_P(EditorOnX11, AControlDraggedOutOfItsParentCanBeDraggedBack) {
  ASSERT_TRUE(StartEditor(true));
  std::string error;
  TBox form;
  ASSERT_TRUE(EmberFormShows(FDisplay, FMain, FScreen, form, error)) << "Ember's form does not show " << error;
  // Ember's play button: 32 x 32 at (48, 106) of the 150 high form, whose client container it
  // lies in. Inside its frame's dotted outline:
  const TBox button{form.Left + 51, form.Top + 109, form.Left + 77, form.Top + 135};
  const TXwdImage before = FScreen;
  auto unchanged = [&] {
    int same = 0;
    for (int y = button.Top; y < button.Bottom; ++y)
      for (int x = button.Left; x < button.Right; ++x) {
        const uint32_t a = before.Pixel(x, y), b = FScreen.Pixel(x, y);
        int difference = 0;
        for (int shift : {0, 8, 16}) difference += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
        same += difference <= 24;
      }
    return double(same) / (button.Width() * button.Height());
  };
  auto drag = [&](long X, long Y, long Dy) {
    std::vector<std::string> args{"mousemove", std::to_string(X), std::to_string(Y), "mousedown", "1"};
    for (long d = 10; d <= std::abs(Dy); d += 10)
      for (const std::string& a : {std::string("mousemove"), std::to_string(X), std::to_string(Y + (Dy < 0 ? -d : d))})
        args.push_back(a);
    args.insert(args.end(), {"mouseup", "1"});
    Xdotool(args);
  };
  Focus(FMain);
  // Selected by a click at its top-left, then dragged from its bottom-right (two presses apart:
  // no double-click) down until it lies wholly below the form.
  Click(form.Left + 52, form.Top + 110);
  drag(form.Left + 74, form.Top + 132, 70);
  ASSERT_TRUE(PollUntil([&] { return CaptureScreen(FDisplay, FScreen, error) && unchanged() < 0.5; }, 20000))
      << "the button was not dragged away " << error;
  // Back up from inside its frame, below the form where nothing else is drawn.
  drag(form.Left + 74, form.Top + 202, -70);
  const bool back = PollUntil([&] { return CaptureScreen(FDisplay, FScreen, error) && unchanged() > 0.9; }, 20000);
  if (!back) SavePpm(FScreen, TempDir() + "/dragged-back.ppm");
  EXPECT_TRUE(back) << "the button did not come back: " << unchanged() << " of its pixels as before " << error;
  // The skin was edited: closing would ask to save it; the fixture ends the editor.
}

// Esc while a sizing point is dragged ends the sizing where it began: the button and its frame show
// as before the press, and the project is unchanged, so closing asks nothing.
TEST_P(EditorOnX11, EscapeCancelsTheSizingOfAControl) {
  const std::string project = TempDir() + "/Sized.zcs5proj";
  WriteEditorTestProject(UTF8ToString(project));
  ASSERT_TRUE(StartEditor(false, project));
  TArea form;
  ASSERT_TRUE(FormShows(FDisplay, FMain, TEditorTestProject::FormColor, form)) << "the form does not show";
  using P = TEditorTestProject;
  // The button with its frame, and room to its right for the sizing.
  TArea area;
  area.Left = form.Left + P::ButtonLeft - 6;
  area.Top = form.Top + P::ButtonTop - 6;
  area.Right = form.Left + P::ButtonLeft + P::ButtonWidth + 60;
  area.Bottom = form.Top + P::ButtonTop + P::ButtonHeight + 6;
  std::vector<uint32_t> unselected, selected, now;
  ASSERT_TRUE(SettledPixels(FDisplay, {area}, unselected));
  Focus(FMain);
  Click(form.Left + P::ButtonLeft + P::ButtonWidth / 4, form.Top + P::ButtonTop + P::ButtonHeight / 2);
  ASSERT_TRUE(PollUntil([&] { return SettledPixels(FDisplay, {area}, selected) && selected != unselected; }, 20000))
      << "no frame around the button";
  auto shows = [&](const std::vector<uint32_t>& Expected, bool Same) {
    return PollUntil([&] { return SettledPixels(FDisplay, {area}, now) && (now == Expected) == Same; }, 20000);
  };
  // The point in the middle of the frame's right edge, 3 pixels outside the button.
  const long x = form.Left + P::ButtonLeft + P::ButtonWidth - 1, y = form.Top + P::ButtonTop + P::ButtonHeight / 2;
  Xdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "mousemove", std::to_string(x + 15),
           std::to_string(y), "mousemove", std::to_string(x + 30), std::to_string(y)});
  const bool sized = shows(selected, false);
  // Not Keys(): clearing the modifiers would let go of the button too.
  if (sized) Xdotool({"key", "Escape"});
  const bool restored = sized && shows(selected, true);
  Xdotool({"mouseup", "1"});
  ASSERT_TRUE(sized) << "the point does not size the button";
  if (!restored) {
    std::string error;
    if (CaptureScreen(FDisplay, FScreen, error)) SavePpm(FScreen, TempDir() + "/sizing-cancelled.ppm");
  }
  EXPECT_TRUE(restored) << "Esc leaves the button sized or selects another element";
  EXPECT_TRUE(shows(selected, true)) << "the release changes the button";
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// Ember's title dragged in the structure tree above its rating moves there in the tree at once, as
// it does in the skin: the rows' texts swap places, no other tab clicked first.
TEST_P(EditorOnX11, AStructureTreeDropShowsInTheTreeAtOnce) {
  ASSERT_TRUE(StartEditor(true));
  std::string error;
  TBox form;
  ASSERT_TRUE(EmberFormShows(FDisplay, FMain, FScreen, form, error)) << "Ember's form does not show " << error;
  // The tree's rows (22 high) below its tabs and search box: the main form, then, unfolded, its
  // client container and Ember's controls, time, rating and title first.
  const long row0 = FMain.Y + 210;
  auto rowY = [&](int Row) { return row0 + 22 * Row; };
  Focus(FMain);
  Click(FMain.X + 16, rowY(0));
  std::this_thread::sleep_for(300ms);
  Click(FMain.X + 31, rowY(1));
  // Where a row's text ends: the last column with ink, clearly darker than the row's own paper at
  // the tree's right (the names differ in length; a highlight changes only the paper).
  auto textEnd = [&](int Row) {
    const long right = FMain.X + 270;
    long end = -1;
    for (long y = rowY(Row) - 8; y < rowY(Row) + 8; ++y) {
      const uint32_t paper = FScreen.Pixel(int(right), int(y));
      const int light = (paper >> 16 & 0xFF) + (paper >> 8 & 0xFF) + (paper & 0xFF);
      for (long x = FMain.X + 76; x < right - 40; ++x) {
        const uint32_t p = FScreen.Pixel(int(x), int(y));
        if (light - int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) > 300) end = std::max(end, x);
      }
    }
    return end;
  };
  long rating = -1, title = -1;
  ASSERT_TRUE(PollUntil(
      [&] {
        if (!CaptureScreen(FDisplay, FScreen, error)) return false;
        rating = textEnd(3);
        title = textEnd(4);
        return rating > 0 && title > 0 && std::labs(rating - title) >= 4;
      },
      20000))
      << "the tree does not unfold Ember's controls";
  // Title by the right end of its row, dropped onto the top edge of the rating's row, at a hand's
  // pace: the tree starts the drag and finds the place to drop at moves of their own.
  std::vector<std::string> args{"mousemove", std::to_string(FMain.X + 250), std::to_string(rowY(4)), "mousedown", "1"};
  for (long y = rowY(4) + 6; y >= rowY(3) - 8; y -= 4)
    for (const std::string& a : {std::string("sleep"), std::string("0.1"), std::string("mousemove"),
                                 std::to_string(FMain.X + 110), std::to_string(y)})
      args.push_back(a);
  args.insert(args.end(), {"sleep", "0.2", "mouseup", "1"});
  Xdotool(args);
  const bool swapped = PollUntil(
      [&] {
        return CaptureScreen(FDisplay, FScreen, error) && std::labs(textEnd(3) - title) <= 1 &&
               std::labs(textEnd(4) - rating) <= 1;
      },
      20000);
  if (!swapped) SavePpm(FScreen, "app-x11-structure-drop.ppm");
  EXPECT_TRUE(swapped) << "the tree keeps the old order; see app-x11-structure-drop.ppm";
  // The skin was edited: closing would ask to save it; the fixture ends the editor.
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, EditorOnX11, ::testing::Bool(), Desktops);

// The X server goes away under the editor: it ends, but saves its settings first.
TEST(EditorOnX11LostDisplay, SavesTheSettingsAndEnds) {
  TXvfb server;
  std::string error;
  if (!server.Start(error)) GTEST_SKIP() << "Xvfb cannot start: " << error;
  const std::string program = CopyProgram(TempDir() + "/editor");
  KnownProfile(program);
  ASSERT_FALSE(FileHasText(ConfigFile(program), "Zoom="));
  TZephseProcess editor;
  editor.Program = program;
  ASSERT_TRUE(editor.Start({}, {"DISPLAY=" + server.Display(), "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"}));
  TX11Window window;
  ASSERT_TRUE(FindWindow(server.Display(), "^ZEPH Skin Editor - ", window)) << editor.Stderr;
  server.Stop();
  EXPECT_EQ(editor.Wait(), 1) << editor.Stderr;
  EXPECT_NE(editor.Stderr.find("zephse: the connection to the display was lost"), std::string::npos) << editor.Stderr;
  EXPECT_TRUE(FileHasText(ConfigFile(program), "Zoom="));
}

}  // namespace
