// The skin's live preview on the design desktop, bare and under openbox: the emulated player set to
// Playing from the status row's player-state box.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/x11/EditorOnX11.h"
#include "app/x11/ScriptedProject.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Types.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "zephse/main/EditorTestProject.h"
#include "zse/controls/ZSE.Controls.TextDisplays.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zse/providers/ZSE.Providers.PlayingFileInfo.h"

namespace {

using namespace std::chrono_literals;
class PreviewOnX11 : public EditorOnX11 {
 public:
  const TX11Window& Main() const { return FMain; }
  // Polls until Ember's form shows a sound seek bar at Scale; Fault tells what was wrong last.
  bool SeekBarShows(double Scale, std::string& Fault);
  // Starts the editor on the Ember template saved as Name, waits for Ember's form (Top: its top on
  // the screen) and sets the emulated player playing.
  ::testing::AssertionResult StartPlayingEmber(const std::string& Name, long& Top);
  // Starts the editor on the Ember template saved as Name and waits for Ember's form, its box on
  // the screen.
  ::testing::AssertionResult StartEmber(const std::string& Name, long& Left, long& Top, long& Right, long& Bottom);
  const std::string& Display() const { return FDisplay; }
  // Starts the editor on Project, selects the label at the linked label's place and opens the
  // text editor of its Template from the inspector (Editor: its window, focused).
  ::testing::AssertionResult OpenTemplateEditor(const std::string& Project, TX11Window& Editor);
  void ClickAt(long X, long Y) { Click(X, Y); }
  void Press(const std::string& Key) { Keys(Key); }

 protected:
  void Type(const std::string& Text) { Xdotool({"type", "--delay", "25", Text}); }
  // Types Percent into the zoom box at the status row's right end.
  void Zoom(int Percent) {
    Click(FMain.X + FMain.Width - 50, FMain.Y + FMain.Height - 28);
    Keys("ctrl+a");
    Type(std::to_string(Percent) + "%");
    Keys("Return");
  }
};

// The Ember template as a project saved on disk.
void WriteEmberProject(const std::string& FileName) {
  TResourceStream template_(u"TEMPLATE_EMBER", RT_RCDATA);
  TFileStream file(UTF8ToString(FileName), fmCreate);
  file.CopyFrom(&template_, 0);
}

// Sets the emulated player's state from the status row's player-state box, found by the desktop
// colour's swatch left of it: a click opens its list, the keys pick the state.
bool SetPlayerState(PreviewOnX11& Test, int Downs) {
  const TX11Window& main = Test.Main();
  TXwdImage screen;
  std::string error;
  if (!CaptureScreen(Test.Display(), screen, error)) return false;
  const int y = static_cast<int>(main.Y + main.Height - 28);
  for (int x = static_cast<int>(std::max(0L, main.X)); x + 20 < screen.Width; ++x) {
    const uint32_t c = screen.Pixel(x, y);
    const int luminance = ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3;
    if (luminance >= 128 || screen.Pixel(x, y - 6) != c || screen.Pixel(x, y + 6) != c) continue;
    int run = 0;
    while (run < 18 && screen.Pixel(x + run, y) == c) ++run;
    if (run < 18) continue;
    Test.ClickAt(x + 80, y);
    std::this_thread::sleep_for(500ms);
    for (int i = 0; i < Downs; ++i) Test.Press("Down");
    Test.Press("Return");
    return true;
  }
  return false;
}

// The box of the rows of many warm pixels (red above blue) on the design desktop, right of the
// panels: on the editor's cool-grey window, Ember's form.
bool EmberForm(const TXwdImage& Screen, const TX11Window& Window, long& Left, long& Top, long& Right, long& Bottom) {
  Left = Top = 1 << 30;
  Right = Bottom = -1;
  for (long y = std::max(0L, Window.Y + 100); y < std::min<long>(Screen.Height, Window.Y + Window.Height - 60); ++y) {
    long first = -1, last = -1, count = 0;
    for (long x = std::max(0L, Window.X + Window.Width / 4); x < std::min<long>(Screen.Width, Window.X + Window.Width);
         ++x) {
      const uint32_t p = Screen.Pixel(static_cast<int>(x), static_cast<int>(y));
      const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      if (r < g || r - b < 24) continue;
      if (first < 0) first = x;
      last = x;
      ++count;
    }
    if (count < 100) continue;
    Left = std::min(Left, first);
    Right = std::max(Right, last + 1);
    Top = std::min(Top, y);
    Bottom = std::max(Bottom, y + 1);
  }
  return Right - Left > 100 && Bottom - Top > 50;
}

// A saved project played in the preview closes without asking to save: what the skin's bindings
// show while it plays (Ember's rating appears with the playing file's mark, its time display
// counts) is not the designer's doing. An edit made meanwhile still asks.
TEST_P(PreviewOnX11, PlayingLeavesASavedProjectUnmodified) {
  const std::string project = TempDir() + "/EmberSaved.zcs5proj";
  WriteEmberProject(project);
  for (const bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "edited" : "played only");
    ASSERT_TRUE(StartEditor(false, project));
    long left = 0, top = 0, right = 0, bottom = 0;
    std::string error;
    ASSERT_TRUE(PollUntil(
        [&] { return CaptureScreen(FDisplay, FScreen, error) && EmberForm(FScreen, FMain, left, top, right, bottom); },
        20000))
        << "Ember's form does not show";
    Focus(FMain);
    ASSERT_TRUE(SetPlayerState(*this, 2)) << "no player-state box";
    // The time display counts the seconds played.
    const long timeX = left + 24, timeY = top + 22;
    std::vector<uint32_t> stopped;
    for (long y = timeY; y < timeY + 20; ++y)
      for (long x = timeX; x < timeX + 60; ++x) stopped.push_back(FScreen.Pixel(int(x), int(y)));
    ASSERT_TRUE(PollUntil(
        [&] {
          if (!CaptureScreen(FDisplay, FScreen, error)) return false;
          size_t i = 0;
          for (long y = timeY; y < timeY + 20; ++y)
            for (long x = timeX; x < timeX + 60; ++x, ++i)
              if (FScreen.Pixel(int(x), int(y)) != stopped[i]) return true;
          return false;
        },
        20000))
        << "the preview does not play";
    if (edit) {
      // Ember's volume slider, deleted; each step waits until it shows around the slider (its
      // selection frame, then its absence), so that a loaded machine closes only after the edit.
      const long sliderX = left + (right - left) * 81 / 100, sliderY = top + (bottom - top) * 81 / 100;
      const auto around = [&] {
        std::vector<uint32_t> pixels;
        if (!CaptureScreen(FDisplay, FScreen, error)) return pixels;
        for (long y = std::max(0L, sliderY - 30); y < std::min<long>(FScreen.Height, sliderY + 30); ++y)
          for (long x = std::max(0L, sliderX - 60); x < std::min<long>(FScreen.Width, sliderX + 60); ++x)
            pixels.push_back(FScreen.Pixel(int(x), int(y)));
        return pixels;
      };
      const std::vector<uint32_t> unselected = around();
      Click(sliderX, sliderY);
      ASSERT_TRUE(PollUntil([&] { return around() != unselected; }, 20000)) << "the slider shows no selection";
      std::this_thread::sleep_for(300ms);
      const std::vector<uint32_t> selected = around();
      Keys("Delete");
      ASSERT_TRUE(PollUntil([&] { return around() != selected; }, 20000)) << "the slider stays";
    }
    ASSERT_TRUE(RequestClose(FDisplay, std::stoul(FMain.Id)));
    const bool settled = PollUntil([&] { return !FEditor.Running() || FWatcher->ShownWindows() > FBaseline; }, 60000);
    ASSERT_TRUE(settled) << "the editor neither ends nor asks";
    if (!edit) {
      EXPECT_FALSE(FEditor.Running()) << "the editor asks to save a project only played";
      if (FEditor.Running()) continue;
      EXPECT_EQ(FEditor.Wait(10000), 0) << FEditor.Stderr;
    } else {
      EXPECT_TRUE(FEditor.Running()) << "the editor ends without asking to save an edit";
    }
    ExpectNoXErrors(FEditor.Stderr);
    FEditor.Wait(0);
  }
}

// The lines of text in a column of the screen, top to bottom, each as the ink mask of its band: ink
// is clearly darker than the column's right end on the same screen row (rows alternate their
// shade, so a text is the same mask on either).
std::vector<std::vector<char>> TextLines(const TXwdImage& Screen, long Left, long Top, long Right, long Bottom) {
  auto luminance = [](uint32_t C) { return ((C >> 16 & 0xFF) + (C >> 8 & 0xFF) + (C & 0xFF)) / 3; };
  std::vector<std::vector<char>> lines;
  std::vector<char> row;
  for (long y = Top; y < Bottom; ++y) {
    const int background = luminance(Screen.Pixel(int(Right), int(y)));
    row.clear();
    for (long x = Left; x < Right; ++x) row.push_back(background - luminance(Screen.Pixel(int(x), int(y))) > 48);
    const bool ink = std::find(row.begin(), row.end(), 1) != row.end();
    if (!ink) {
      if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
      continue;
    }
    if (lines.empty()) lines.emplace_back();
    lines.back().insert(lines.back().end(), row.begin(), row.end());
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Two lines of TextLines show the same text: their masks differ in no more than a few pixels of
// the glyphs' soft edges.
bool SameText(const std::vector<char>& A, const std::vector<char>& B) {
  if (A.size() != B.size()) return false;
  size_t differing = 0;
  for (size_t i = 0; i < A.size(); ++i) differing += A[i] != B[i];
  return differing <= 4;
}

// The inspector follows edits made on the desktop: a control's bottom handle dragged down changes
// the heights the inspector shows (filtered by its search box to the actual height and width, the
// control's own and its place info's), and nothing else; F2's rename changes the Name row.
TEST_P(PreviewOnX11, TheInspectorFollowsDesktopEdits) {
  long left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(StartEmber("EmberInspected.zcs5proj", left, top, right, bottom));
  std::string error;
  // Ember's play button: 32 x 32 at 48, 106 on the form.
  const long buttonX = left + 48 + 16, buttonBottom = top + 106 + 32;
  Focus(FMain);
  Click(buttonX, buttonBottom - 16);
  // The inspector's search box, below its caption and tabs in the lower left panel (the layout of
  // a first start on this screen).
  Click(FMain.X + 150, FMain.Y + 487);
  Type("Actual");
  // The value column: ActualHeight, ActualWidth, the place info's class, its ActualHeight and
  // ActualWidth.
  auto values = [&](std::vector<std::vector<char>>& Lines, size_t Count) {
    if (!CaptureScreen(FDisplay, FScreen, error)) return false;
    Lines = TextLines(FScreen, FMain.X + 150, FMain.Y + 528, FMain.X + 276, FMain.Y + FMain.Height - 10);
    return Lines.size() == Count;
  };
  std::vector<std::vector<char>> before, now;
  ASSERT_TRUE(PollUntil([&] { return values(before, 5) && SameText(before[0], before[1]) && SameText(before[3], before[4]); }, 20000))
      << "the filtered inspector does not show the 32 x 32 button's sizes";
  Xdotool({"mousemove", std::to_string(buttonX), std::to_string(buttonBottom), "mousedown", "1"});
  for (int step = 1; step <= 4; ++step)
    Xdotool({"mousemove", std::to_string(buttonX), std::to_string(buttonBottom + 5 * step)});
  Xdotool({"mouseup", "1"});
  EXPECT_TRUE(PollUntil([&] { return values(now, 5) && !SameText(now[0], before[0]); }, 20000))
      << "the inspector still shows the height the button had";
  ASSERT_EQ(now.size(), 5u);
  EXPECT_TRUE(SameText(now[3], now[0])) << "the place info's actual height differs from the control's";
  EXPECT_TRUE(SameText(now[1], before[1])) << "the width changed too";
  EXPECT_TRUE(SameText(now[4], before[4])) << "the place info's width changed too";

  // F2 renames the button: the Name row (filtered by the name, with the row of the bindings that
  // name it) and the inspector's header show the longer name.
  Click(FMain.X + 150, FMain.Y + 487);
  Xdotool({"key", "--repeat", "6", "BackSpace"});
  Type("EmberPlay");
  auto header = [&] { return TextLines(FScreen, FMain.X + 8, FMain.Y + 426, FMain.X + 250, FMain.Y + 446); };
  std::vector<std::vector<char>> named, headed;
  ASSERT_TRUE(PollUntil([&] { return values(named, 2); }, 20000)) << "the filter does not find the name";
  headed = header();
  Click(buttonX, buttonBottom - 16);
  Keys("F2");
  ASSERT_TRUE(WaitShown(1, "F2 shows no name dialog"));
  TX11Window dialog;
  ASSERT_TRUE(FindWindow(FDisplay, "Name", dialog, 5000));
  Focus(dialog);
  Keys("End");
  Type("Go");
  Keys("Return");
  ASSERT_TRUE(WaitShown(0, "the name dialog stays"));
  EXPECT_TRUE(PollUntil([&] { return values(now, 2) && !SameText(now[1], named[1]); }, 20000))
      << "the Name row still shows the old name";
  EXPECT_TRUE(PollUntil([&] { return CaptureScreen(FDisplay, FScreen, error) && header() != headed; }, 20000))
      << "the inspector's header still names the old name";
  ExpectNoXErrors(FEditor.Stderr);
}

// What is wrong with Ember's seek bar on the screen, shown at Scale on the form whose top-left
// corner is Left, Top and whose visible part ends at Right; empty when nothing is. Along the
// middle row of its track: the knob (found by its pale ring, 8 pixels across at 100 %), the orange
// fill from the track's start up to the knob, the dark groove from the knob to the track's end.
std::string SeekBarFault(const TXwdImage& Screen, long Left, long Top, long Right, double Scale) {
  auto at = [&](double V) { return std::lround(V * Scale); };
  const long y = Top + at(92), start = Left + at(12) + at(2), end = std::min(Left + at(388), Right) - at(2);
  auto pixel = [&](long X) { return Screen.Pixel(int(X), int(y)); };
  auto describe = [](uint32_t P) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", P & 0xFFFFFF);
    return std::string(text);
  };
  long ringLeft = -1, ringRight = -1;
  for (long x = start; x < end; ++x) {
    const uint32_t p = pixel(x);
    if ((p >> 8 & 0xFF) > 200 && (p & 0xFF) > 150 && (p & 0xFF) < 230) {
      if (ringLeft < 0) ringLeft = x;
      ringRight = x;
    }
  }
  if (ringLeft < 0 || std::abs((ringRight - ringLeft) - (at(8) - 1)) > 2)
    return "no knob on the row at " + std::to_string(y) + " between " + std::to_string(start) + " and " +
           std::to_string(end);
  const long knobLeft = ringLeft - at(3) - 1, knobRight = ringRight + at(3) + 1;
  for (long x = start; x < knobLeft; ++x) {
    const uint32_t p = pixel(x);
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    if (r <= 200 || g < 100 || g > 215 || b >= 140)
      return "not the fill at " + std::to_string(x) + "," + std::to_string(y) + " left of the knob: " + describe(p);
  }
  for (long x = knobRight; x < end; ++x) {
    const uint32_t p = pixel(x);
    if ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) >= 150)
      return "not the groove at " + std::to_string(x) + "," + std::to_string(y) + " right of the knob: " + describe(p);
  }
  return {};
}

bool PreviewOnX11::SeekBarShows(double Scale, std::string& Fault) {
  return PollUntil(
      [&] {
        long left = 0, top = 0, right = 0, bottom = 0;
        std::string error;
        Fault = "the form does not show";
        if (!CaptureScreen(FDisplay, FScreen, error) || !EmberForm(FScreen, FMain, left, top, right, bottom))
          return false;
        Fault = SeekBarFault(FScreen, left, top, right, Scale);
        return Fault.empty();
      },
      10000);
}

::testing::AssertionResult PreviewOnX11::StartEmber(const std::string& Name, long& Left, long& Top, long& Right,
                                                    long& Bottom) {
  const std::string project = TempDir() + "/" + Name;
  WriteEmberProject(project);
  if (!StartEditor(false, project)) return ::testing::AssertionFailure() << "the editor does not start";
  std::string error;
  if (!PollUntil(
          [&] {
            return CaptureScreen(FDisplay, FScreen, error) && EmberForm(FScreen, FMain, Left, Top, Right, Bottom);
          },
          20000))
    return ::testing::AssertionFailure() << "Ember's form does not show";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult PreviewOnX11::StartPlayingEmber(const std::string& Name, long& Top) {
  long left = 0, right = 0, bottom = 0;
  if (auto started = StartEmber(Name, left, Top, right, bottom); !started) return started;
  Focus(FMain);
  if (!SetPlayerState(*this, 2)) return ::testing::AssertionFailure() << "no player-state box";
  return ::testing::AssertionSuccess();
}

// The seek bar of a playing skin is its picture at every zoom: the fill up to the knob, the dark
// groove after it, at 100 %, 200 % and 150 % alike, and still so after the desktop shrinks under
// it (the Debug Messages panel docked).
TEST_P(PreviewOnX11, TheSeekBarLooksTheSameAtEveryZoom) {
  long top = 0;
  ASSERT_TRUE(StartPlayingEmber("EmberZoomed.zcs5proj", top));
  std::string fault;
  for (const int zoom : {100, 200, 150}) {
    SCOPED_TRACE(std::to_string(zoom) + " %");
    if (zoom != 100) Zoom(zoom);
    // Twice, seconds apart: the knob moves on, and what it leaves behind is repainted.
    for (int look = 0; look < 2; ++look) {
      if (look) std::this_thread::sleep_for(2s);
      EXPECT_TRUE(SeekBarShows(zoom / 100.0, fault)) << fault;
    }
  }
  Keys("shift+alt+m");
  for (int look = 0; look < 3; ++look) {
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(SeekBarShows(1.5, fault)) << "with Debug Messages docked: " << fault;
  }
  if (HasFailure()) SavePpm(FScreen, TempDir() + "/seekbar.ppm");
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// The seek bar of a playing skin after the window shrank until it hid the bar and was then
// maximised (by the window manager, or sized to the screen without one): the fill still reaches
// the knob along its whole length, not only in a strip the knob's move repainted.
TEST_P(PreviewOnX11, TheSeekBarFillsAfterTheWindowShrinksAndIsMaximised) {
  long top = 0;
  ASSERT_TRUE(StartPlayingEmber("EmberMaximised.zcs5proj", top));
  std::string fault;
  ASSERT_TRUE(SeekBarShows(1.0, fault)) << fault;
  long screenWidth = 0, screenHeight = 0;
  ASSERT_TRUE(ScreenSize(screenWidth, screenHeight));
  // Low enough that the window's edge hides the seek bar.
  const long width = FMain.Width - 100, height = top + 60 - FMain.Y;
  Xdotool({"windowsize", FMain.Id, std::to_string(width), std::to_string(height)});
  ASSERT_TRUE(
      PollUntil([&] { return ReadGeometry(FDisplay, FMain) && FMain.Width == width && FMain.Height == height; }, 10000))
      << "the frame kept " << FMain.Geometry;
  // The knob moves on while the window is small.
  std::this_thread::sleep_for(5s);
  // Without a window manager the window takes the whole screen as a maximised one would.
  if (GetParam())
    ASSERT_TRUE(RequestMaximize(FDisplay, std::stoul(FMain.Id)));
  else
    Xdotool({"windowsize", FMain.Id, std::to_string(screenWidth), std::to_string(screenHeight)});
  ASSERT_TRUE(PollUntil(
      [&] { return ReadGeometry(FDisplay, FMain) && FMain.Width == screenWidth && FMain.Height > height + 100; },
      10000))
      << "the window is not maximised: " << FMain.Geometry;
  for (int look = 0; look < 2; ++look) {
    if (look) std::this_thread::sleep_for(2s);
    EXPECT_TRUE(SeekBarShows(1.0, fault)) << "maximised at " << FMain.Geometry << ": " << fault;
  }
  if (HasFailure()) SavePpm(FScreen, TempDir() + "/seekbar-maximised.ppm");
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// The emulated player marks 64 to 96 of the track's 320 seconds: zoomed to 200 %, Ember's seek bar
// fills up to its knob in that part too, and still does after the editor's question whether to
// save came and went.
TEST_P(PreviewOnX11, TheSeekBarFillsUpToItsKnobInThePlayersMarkedPart) {
  long top = 0;
  ASSERT_TRUE(StartPlayingEmber("EmberMarked.zcs5proj", top));
  Zoom(200);
  long left = 0, right = 0, bottom = 0;
  std::string error;
  ASSERT_TRUE(PollUntil(
      [&] {
        return CaptureScreen(FDisplay, FScreen, error) && EmberForm(FScreen, FMain, left, top, right, bottom) &&
               bottom - top >= 290;
      },
      20000))
      << "Ember's form is not zoomed";
  // The bar taken a quarter along (80 seconds) in the inspector: selected by a click, its
  // Position row found by the inspector's search box (below the Bindings row, whose links name
  // the position too).
  Click(left + 2 * 200, top + 2 * 92);
  Click(FMain.X + 150, FMain.Y + 487);
  Keys("ctrl+a");
  Type("Position");
  std::this_thread::sleep_for(1s);
  Click(FMain.X + 220, FMain.Y + 560);
  Keys("ctrl+a");
  Type("25");
  Keys("Return");
  // Nothing selected any more: a selection marks the rulers in a warm colour too.
  const long emptyX = FMain.X + FMain.Width - 80, emptyY = FMain.Y + FMain.Height - 90;
  Click(emptyX, emptyY);
  std::string fault;
  EXPECT_TRUE(SeekBarShows(2.0, fault)) << "in the marked part: " << fault;
  // An edit (the time display nudged right), then a close request: the editor asks, Escape keeps it.
  Click(left + 2 * 54, top + 2 * 32);
  Keys("Right");
  Click(emptyX, emptyY);
  ASSERT_TRUE(RequestClose(FDisplay, std::stoul(FMain.Id)));
  ASSERT_TRUE(WaitShown(1, "the editor does not ask to save"));
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the question stays"));
  for (int look = 0; look < 2; ++look) {
    if (look) std::this_thread::sleep_for(2s);
    EXPECT_TRUE(SeekBarShows(2.0, fault)) << "after the question: " << fault;
  }
  if (HasFailure()) SavePpm(FScreen, TempDir() + "/seekbar-marked.ppm");
  ExpectNoXErrors(FEditor.Stderr);
}

// Holding Alt, the designer tries the skin out: a click on Ember's Play button (bound to
// acPlayerPlay) starts the emulated player, whose time display then counts, and the volume
// slider's knob follows a drag. Released, Alt gives the mouse back to selecting. Under a window
// manager that takes Alt with the left button for moving windows (openbox does), no such click
// reaches any program: the Alt mode is shown there only (the selection frame hides).
TEST_P(PreviewOnX11, HoldingAltPlaysTheSkinLive) {
  long left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(StartEmber("EmberLive.zcs5proj", left, top, right, bottom));
  std::string error;
  Focus(FMain);
  const auto pixels = [&](long X, long Y, long W, long H) {
    std::vector<uint32_t> out;
    if (!CaptureScreen(FDisplay, FScreen, error)) return out;
    for (long y = Y; y < Y + H; ++y)
      for (long x = X; x < X + W; ++x) out.push_back(FScreen.Pixel(int(x), int(y)));
    return out;
  };
  // A plain click on the background selects (the desktop takes the keyboard); the selection frame
  // shows around the form's client container.
  const std::vector<uint32_t> unselected = pixels(left - 6, top - 6, right - left + 12, bottom - top + 12);
  Click(left + 200, top + 75);
  ASSERT_TRUE(PollUntil([&] { return pixels(left - 6, top - 6, right - left + 12, bottom - top + 12) != unselected; },
                        20000))
      << "no selection";
  std::this_thread::sleep_for(300ms);
  const std::vector<uint32_t> selected = pixels(left - 6, top - 6, right - left + 12, bottom - top + 12);
  // Alt held: the frame hides.
  Xdotool({"keydown", "alt"});
  const bool frameHidden =
      PollUntil([&] { return pixels(left - 6, top - 6, right - left + 12, bottom - top + 12) != selected; }, 20000);
  if (GetParam()) {
    Xdotool({"keyup", "alt"});
    EXPECT_TRUE(frameHidden) << "Alt does not hide the selection frame";
    ExpectNoXErrors(FEditor.Stderr);
    return;
  }
  ASSERT_TRUE(frameHidden) << "Alt does not hide the selection frame";
  // The time display (24, 22; 60 x 20) stands still until Play is clicked (48, 106; 32 x 32).
  const std::vector<uint32_t> stopped = pixels(left + 24, top + 22, 60, 20);
  Xdotool({"mousemove", std::to_string(left + 64), std::to_string(top + 122), "click", "1"});
  const bool plays = PollUntil([&] { return pixels(left + 24, top + 22, 60, 20) != stopped; }, 20000);
  // The volume slider (280, 116; 100 x 12): dragged from its right end to its left end.
  const std::vector<uint32_t> volume = pixels(left + 280, top + 114, 100, 16);
  Xdotool({"mousemove", std::to_string(left + 376), std::to_string(top + 122), "mousedown", "1"});
  for (long x = left + 360; x >= left + 282; x -= 13)
    Xdotool({"mousemove", std::to_string(x), std::to_string(top + 122)});
  Xdotool({"mouseup", "1"});
  const bool dragged = PollUntil([&] { return pixels(left + 280, top + 114, 100, 16) != volume; }, 20000);
  Xdotool({"keyup", "alt"});
  EXPECT_TRUE(plays) << "Alt+click on Play leaves the emulated player stopped";
  EXPECT_TRUE(dragged) << "the volume slider does not follow an Alt+drag";
  if (HasFailure()) SavePpm(FScreen, TempDir() + "/alt-live.ppm");
  ExpectNoXErrors(FEditor.Stderr);
}

// The labels of the linked-label project, in skin pixels: the same white font on the form's colour.
constexpr Integer LabelLeft = 10, LinkedTop = 110, FixedTop = 140, LabelWidth = 200, LabelHeight = 20;

// The editor's test project with two labels: "Linked", without a template of its own, shows the
// playing file's information through its DisplayValue link, whose template is "%Artist - %Title";
// "Fixed" shows the text "Artist - Title" as it stands.
bool WriteLinkedLabelProject(const String& FileName, bool Localized = false) {
  return WriteEditedTestProject(FileName, [&](TZSEMainScene*) {
    if (Localized) {
      TZCLIniFile* texts = SkinManager()->GetLocalizations()->Add(u"English.lng");
      texts->WriteString(u"SkinCustoms", u"7", u"Hi");
      texts->WriteString(u"SkinCustoms", u"8", u"Hello from a longer localized text");
    }
    auto* background = dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(u"Background"));
    if (!background || !PlayingFileInfo()) return false;
    for (const auto& [name, top] : {std::pair{u"Linked", LinkedTop}, std::pair{u"Fixed", FixedTop}}) {
      auto* label = Create<TZSETextDisplay>(nullptr);
      label->SetName(name);
      label->GetPlaceInfo()->SetAnchors({akLeft, akTop});
      label->GetPlaceInfo()->GetMargins()->SetValue(TRect(LabelLeft, top, 0, 0));
      label->GetPlaceInfo()->GetSize()->SetValue(TSize(LabelWidth, LabelHeight));
      label->GetFont()->SetColor(0xFFFFFFFF);
      label->SetParent(background);
      if (top == FixedTop)
        label->SetTemplate(u"Artist - Title");
      else
        label->GetBindings()
            ->AddLink(PlayingFileInfo(), u"FileInfo", u"DisplayValue")
            ->SetTextFormat(u"%Artist - %Title");
    }
    return true;
  });
}

// The ink of a label on the screen: per pixel of its area (the form's top-left at Form, skin pixels
// scaled by Scale), whether it differs from the form's colour.
std::vector<char> LabelInk(const TXwdImage& Screen, const TArea& Form, Integer Top, double Scale) {
  std::vector<char> ink;
  const long left = Form.Left + std::lround(LabelLeft * Scale), top = Form.Top + std::lround(Top * Scale);
  for (long y = top; y < top + std::lround(LabelHeight * Scale); ++y)
    for (long x = left; x < left + std::lround(LabelWidth * Scale); ++x)
      ink.push_back((Screen.Pixel(int(x), int(y)) & 0xFFFFFF) != (TEditorTestProject::FormColor & 0xFFFFFF));
  return ink;
}

// A label whose DisplayValue is linked to the playing file's information with a template on the
// link, and none of its own, shows the emulated playing file's "Artist - Title": the same pixels as
// a label that shows that text as it stands, at 100 % and at 200 %.
TEST_P(PreviewOnX11, ALabelShowsThePlayingFileThroughItsLinksTemplate) {
  const std::string project = TempDir() + "/LinkedLabel.zcs5proj";
  ASSERT_TRUE(WriteLinkedLabelProject(UTF8ToString(project)));
  ASSERT_TRUE(StartEditor(false, project));
  TArea form;
  ASSERT_TRUE(FormShows(FDisplay, FMain, TEditorTestProject::FormColor, form)) << "the form does not show";
  Focus(FMain);
  ASSERT_TRUE(SetPlayerState(*this, 2)) << "no player-state box";
  for (const int zoom : {100, 200}) {
    SCOPED_TRACE(std::to_string(zoom) + " %");
    if (zoom != 100) Zoom(zoom);
    const double scale = zoom / 100.0;
    std::vector<char> linked, fixed;
    long differing = -1, inked = 0;
    const bool same = PollUntil(
        [&] {
          std::string error;
          if (!CaptureScreen(FDisplay, FScreen, error)) return false;
          // The form's top-left moves with the zoom; it is the first pixel of its colour.
          form = ColorBox(FScreen, FMain, TEditorTestProject::FormColor);
          linked = LabelInk(FScreen, form, LinkedTop, scale);
          fixed = LabelInk(FScreen, form, FixedTop, scale);
          inked = std::count(fixed.begin(), fixed.end(), 1);
          differing = 0;
          for (size_t i = 0; i < linked.size(); ++i) differing += linked[i] != fixed[i];
          return inked > 20 && differing <= 4;
        },
        30000);
    EXPECT_TRUE(same) << "the linked label differs from \"Artist - Title\" in " << differing << " of " << inked
                      << " pixels of ink";
  }
  if (HasFailure()) SavePpm(FScreen, TempDir() + "/linked-label.ppm");
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// The right end of the text on the completion list's chosen row in Window, relative to the row's
// left: the row is the band of rows crossed by runs of at least 200 pixels of one blue (the list's
// selection colour); its text is what differs from that blue. -1 without such a row.
long ChosenRowTextEnd(const TXwdImage& Screen, const TX11Window& Window) {
  const long left = std::max(0L, Window.X), right = std::min<long>(Screen.Width, Window.X + Window.Width);
  const long top = std::max(0L, Window.Y), bottom = std::min<long>(Screen.Height, Window.Y + Window.Height);
  auto pixel = [&](long X, long Y) { return Screen.Pixel(int(X), int(Y)) & 0xFFFFFF; };
  uint32_t band = 0;
  TArea row;
  for (long y = top; y < bottom; ++y)
    for (long x = left; x < right;) {
      long run = x;
      while (run < right && pixel(run, y) == pixel(x, y)) ++run;
      const uint32_t c = pixel(x, y);
      if (run - x >= 200 && int(c & 0xFF) - int(c >> 16 & 0xFF) >= 60 && (band == 0 || c == band)) {
        band = c;
        row.Left = std::min(row.Left, x);
        row.Right = std::max(row.Right, run);
        row.Top = std::min(row.Top, y);
        row.Bottom = std::max(row.Bottom, y + 1);
      }
      x = run;
    }
  long end = -1;
  for (long y = row.Top; y < row.Bottom; ++y)
    for (long x = row.Left; x < row.Right; ++x)
      if (pixel(x, y) != band) end = std::max(end, x - row.Left);
  return end;
}

::testing::AssertionResult PreviewOnX11::OpenTemplateEditor(const std::string& Project, TX11Window& Editor) {
  if (!StartEditor(false, Project)) return ::testing::AssertionFailure() << "the editor does not start";
  TArea form;
  if (!FormShows(FDisplay, FMain, TEditorTestProject::FormColor, form))
    return ::testing::AssertionFailure() << "the form does not show";
  Focus(FMain);
  Click(form.Left + LabelLeft + LabelWidth / 2, form.Top + LinkedTop + LabelHeight / 2);
  // The inspector's search box leaves one row, Template; a double click on its name edits it.
  Click(FMain.X + 150, FMain.Y + 487);
  Keys("ctrl+a");
  Type("Template");
  const bool opened = PollUntil(
      [&] {
        Xdotool(
            {"mousemove", std::to_string(FMain.X + 60), std::to_string(FMain.Y + 538), "click", "--repeat", "2", "1"});
        return FindWindow(FDisplay, "^Text Editor - Template$", Editor, 3000);
      },
      30000);
  if (!opened) return ::testing::AssertionFailure() << "no text editor for the label's template";
  Focus(Editor);
  return ::testing::AssertionSuccess();
}

// The Template text editor of a label offers the skin's localized texts for completion as the
// designer reads them: each entry shows its text after "Localization:" (a short and a long text
// give rows of their own lengths), and the chosen one inserts its reference.
TEST_P(PreviewOnX11, TheTemplateEditorsCompletionShowsTheLocalizedTexts) {
  const std::string project = TempDir() + "/LocalizedLabel.zcs5proj";
  ASSERT_TRUE(WriteLinkedLabelProject(UTF8ToString(project), true));
  TX11Window editor;
  ASSERT_TRUE(OpenTemplateEditor(project, editor));
  std::string error;
  Keys("ctrl+space");
  long shortText = -1, longText = -1;
  EXPECT_TRUE(PollUntil(
      [&] { return CaptureScreen(FDisplay, FScreen, error) && (shortText = ChosenRowTextEnd(FScreen, editor)) > 0; },
      20000))
      << "no completion list";
  Keys("Down");
  EXPECT_TRUE(PollUntil(
      [&] {
        if (!CaptureScreen(FDisplay, FScreen, error)) return false;
        longText = ChosenRowTextEnd(FScreen, editor);
        return longText > shortText + 60;
      },
      20000))
      << "the entries read alike: " << shortText << " and " << longText << " pixels";
  if (HasFailure()) SavePpm(FScreen, TempDir() + "/template-completion.ppm");
  Keys("Return");
  Keys("ctrl+a");
  Keys("ctrl+c");
  std::string text;
  EXPECT_TRUE(ReadClipboard(FDisplay, text));
  EXPECT_EQ(text, "@Lng:8;");
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the text editor stays"));
  ExpectNoXErrors(FEditor.Stderr);
}

// The Template text editor of a formatted label, as the designer meets it: the formatted preview
// keeps 8 pixels between its text and the panel's edges, and a double click on a word of the
// tagged text selects the text up to the tags, as the markup's words run.
TEST_P(PreviewOnX11, TheFormattedTemplateEditorPadsItsPreviewAndSelectsTheMarkupsWords) {
  const std::string project = TempDir() + "/FormattedLabel.zcs5proj";
  ASSERT_TRUE(WriteEditedTestProject(UTF8ToString(project), [&](TZSEMainScene*) {
    auto* background = dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(u"Background"));
    if (!background) return false;
    auto* label = Create<TZSETextDisplayEx>(nullptr);
    label->SetName(u"Rich");
    label->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    label->GetPlaceInfo()->GetMargins()->SetValue(TRect(LabelLeft, LinkedTop, 0, 0));
    label->GetPlaceInfo()->GetSize()->SetValue(TSize(LabelWidth, LabelHeight));
    label->SetTemplate(u"[B]Hello-world[/B]");
    label->SetParent(background);
    return true;
  }));
  TX11Window editor;
  ASSERT_TRUE(OpenTemplateEditor(project, editor));
  std::string error;
  // The preview: 150 pixels above the 40 of the bottom bar. The box of its black ink.
  const long previewTop = editor.Y + editor.Height - 190, previewBottom = editor.Y + editor.Height - 40;
  auto dark = [&](long X, long Y) {
    const uint32_t p = FScreen.Pixel(int(X), int(Y));
    return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 150;
  };
  TArea ink;
  const bool previewed = PollUntil(
      [&] {
        if (!CaptureScreen(FDisplay, FScreen, error)) return false;
        ink = TArea();
        for (long y = previewTop; y < previewBottom; ++y)
          for (long x = editor.X; x < editor.X + editor.Width; ++x)
            if (dark(x, y)) {
              ink.Left = std::min(ink.Left, x);
              ink.Top = std::min(ink.Top, y);
            }
        return ink.Left < editor.X + editor.Width;
      },
      20000);
  EXPECT_TRUE(previewed) << "the preview shows no text";
  EXPECT_GE(ink.Left - editor.X, 8) << "the preview's text is not padded on the left";
  EXPECT_GE(ink.Top - previewTop, 8) << "the preview's text is not padded at the top";
  if (HasFailure()) SavePpm(FScreen, "app-x11-formatted-preview.ppm");

  // The text's first row: the ink right of the gutter's line number (30 pixels from the edge), in
  // the editor's top rows. Its characters are of one width: 18 of them from "[" to "]".
  long rowTop = -1, rowBottom = -1, textLeft = -1, textRight = -1;
  for (long y = editor.Y; y < editor.Y + 40; ++y)
    for (long x = editor.X + 30; x < editor.X + editor.Width - 30; ++x)
      if (dark(x, y)) {
        if (rowTop < 0) rowTop = y;
        rowBottom = y;
        if (textLeft < 0 || x < textLeft) textLeft = x;
        textRight = std::max(textRight, x);
      }
  ASSERT_GT(textRight, textLeft) << "no text in the editor";
  const double cell = double(textRight - textLeft + 1) / 18;
  // "w" of "world" is the eleventh character.
  const long wx = textLeft + std::lround(cell * 10.5), wy = (rowTop + rowBottom) / 2;
  Xdotool({"mousemove", std::to_string(wx), std::to_string(wy), "click", "--repeat", "2", "--delay", "80", "1"});
  Keys("ctrl+c");
  std::string selected;
  EXPECT_TRUE(PollUntil([&] { return ReadClipboard(FDisplay, selected) && selected == "Hello-world"; }, 10000))
      << "the double click selects \"" << selected << "\"";
  if (HasFailure()) SavePpm(FScreen, "app-x11-formatted-template.ppm");
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the text editor stays"));
  ExpectNoXErrors(FEditor.Stderr);
}

// Ember's main form on the desktop takes the least size its layout asks for: the size of its
// background's texture, 400 x 150. An initial size of 600 x 300 leaves it so (the player starts
// with it, no smaller than that least size); the background's SizeMinimal of 600 x 300 makes it
// 600 x 300 at once, and so it stays once saved and opened again.
TEST_P(PreviewOnX11, EmbersMainFormTakesTheLeastSizeOfItsLayout) {
  const std::string project = TempDir() + "/EmberSized.zcs5proj";
  long left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(StartEmber("EmberSized.zcs5proj", left, top, right, bottom));
  // Nothing selected (a selected form is marked in red across the desktop), the form's size once
  // the desktop stands still.
  auto size = [&](long Width, long Height) {
    Click(FMain.X + FMain.Width - 80, FMain.Y + FMain.Height - 90);
    const TArea desktop{FMain.X + 320, FMain.Y + 160, FMain.X + FMain.Width, FMain.Y + FMain.Height - 60};
    return PollUntil(
        [&] {
          std::vector<uint32_t> pixels;
          return SettledPixels(FDisplay, {desktop}, pixels, 20000, &FScreen) &&
                 EmberForm(FScreen, FMain, left, top, right, bottom) && std::labs(right - left - Width) <= 2 &&
                 std::labs(bottom - top - Height) <= 2;
        },
        30000);
  };
  // The inspector's search box leaves the rows of Name: Name, All, Height, Width; the last two are
  // typed into.
  auto typeSize = [&](const std::string& Name, int Width, int Height) {
    Click(FMain.X + 150, FMain.Y + 487);
    Keys("ctrl+a");
    Type(Name);
    std::vector<uint32_t> pixels;
    SettledPixels(FDisplay, {TArea{FMain.X + 8, FMain.Y + 528, FMain.X + 295, FMain.Y + 620}}, pixels);
    for (const auto& [y, value] : {std::pair{604L, Width}, std::pair{582L, Height}}) {
      Click(FMain.X + 220, FMain.Y + y);
      Keys("ctrl+a");
      Type(std::to_string(value));
      Keys("Return");
    }
  };
  ASSERT_TRUE(size(400, 150)) << "Ember's form is " << right - left << " x " << bottom - top;
  Focus(FMain);
  // The background (EmberMain) by a click, then its form by Escape.
  Click(left + 200, top + 75);
  Keys("Escape");
  typeSize("InitialSize", 600, 300);
  EXPECT_TRUE(size(400, 150)) << "an initial size of 600 x 300 makes the form " << right - left << " x "
                              << bottom - top;
  // Saved, the project holds the initial size typed.
  Focus(FMain);
  Keys("ctrl+s");
  ASSERT_TRUE(PollUntil([&] { return FileHasText(project, "600,300"); }, 20000)) << "no initial size of 600 x 300";
  Click(left + 200, top + 75);
  typeSize("SizeMinimal", 600, 300);
  EXPECT_TRUE(size(600, 300)) << "a least size of 600 x 300 makes the form " << right - left << " x " << bottom - top;
  const auto saved = std::filesystem::last_write_time(project);
  Focus(FMain);
  Keys("ctrl+s");
  ASSERT_TRUE(PollUntil([&] { return std::filesystem::last_write_time(project) != saved; }, 20000))
      << "the project is not saved";
  ASSERT_TRUE(CloseEditor());
  ASSERT_TRUE(StartEditor(false, project));
  EXPECT_TRUE(size(600, 300)) << "opened again, the form is " << right - left << " x " << bottom - top;
  if (HasFailure()) SavePpm(FScreen, TempDir() + "/ember-size.ppm");
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// The most common colour of the pixels of Area's row Y.
uint32_t RowPaper(const TXwdImage& Screen, const TArea& Area, long Y) {
  std::map<uint32_t, int> counts;
  for (long x = Area.Left; x < Area.Right; ++x) ++counts[Screen.Pixel(static_cast<int>(x), static_cast<int>(Y))];
  return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

int ColourDistance(uint32_t A, uint32_t B) {
  int difference = 0;
  for (int shift : {0, 8, 16}) difference += std::abs(int(A >> shift & 0xFF) - int(B >> shift & 0xFF));
  return difference;
}

// The new skin's playlist form in the preview, whose player is stopped: the demonstration
// playlist's cursor entry (the third, queued) is no playing line, so the list opens at its start
// (its header and first two entries above that entry) rather than scrolled to a playing entry, and
// that entry is the only row marked.
TEST_P(PreviewOnX11, TheStoppedPreviewsPlaylistHasNoPlayingLine) {
  ASSERT_TRUE(StartEditor());
  // The list inside the form of the desktop's sixth tab, "PlaylistFrame".
  const TArea list{FMain.X + 345, FMain.Y + 175, FMain.X + 725, FMain.Y + 410};
  TXwdImage before, screen;
  std::string error;
  ASSERT_TRUE(CaptureScreen(FDisplay, before, error)) << error;
  Click(FMain.X + 925, FMain.Y + 121);
  std::vector<uint32_t> settled;
  const long probe = list.Top + 60;
  auto shown = [&] {
    return CaptureScreen(FDisplay, screen, error) && RowPaper(screen, list, probe) != RowPaper(before, list, probe);
  };
  ASSERT_TRUE(PollUntil(shown, 20000)) << "the playlist form does not show " << error;
  ASSERT_TRUE(SettledPixels(FDisplay, {list}, settled, 30000, &screen));
  // Rows whose own colour stands out from the list's are a marked entry's band; text lines are
  // runs of rows holding ink on their row's colour.
  const uint32_t paper = RowPaper(screen, list, list.Top + (list.Bottom - list.Top) / 2);
  std::vector<std::pair<long, long>> bands;
  int linesAbove = 0;
  bool inLine = false;
  for (long y = list.Top; y < list.Bottom; ++y) {
    const uint32_t own = RowPaper(screen, list, y);
    if (ColourDistance(own, paper) > 30) {
      if (bands.empty() || y - bands.back().second > 1) bands.push_back({y, y});
      bands.back().second = y;
      continue;
    }
    bool ink = false;
    for (long x = list.Left; x < list.Right && !ink; ++x)
      ink = ColourDistance(screen.Pixel(static_cast<int>(x), static_cast<int>(y)), own) > 150;
    if (ink && !inLine && bands.empty()) ++linesAbove;
    inLine = ink;
  }
  std::erase_if(bands, [](const std::pair<long, long>& Band) { return Band.second - Band.first < 10; });
  const bool atStart = bands.size() == 1 && linesAbove >= 3;
  if (!atStart) SavePpm(screen, "app-x11-preview-playlist.ppm");
  EXPECT_TRUE(atStart) << bands.size() << " marked rows, " << linesAbove
                       << " text lines above the first; see app-x11-preview-playlist.ppm";
  EXPECT_TRUE(FEditor.Running()) << FEditor.Stderr;
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PreviewOnX11, ::testing::Bool(), Desktops);

}  // namespace
