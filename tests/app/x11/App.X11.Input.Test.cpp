// The editor takes what a user types and clicks on a real display, bare and under openbox: no
// character typed into a script is lost or added, dialogs and the main window after them take
// clicks, and the keyboard comes back to the main window when a dialog closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "rtl/RTL.Types.h"
#include "support/TestSupport.h"
#include "zephse/main/EditorTestProject.h"

namespace {

class InputOnX11 : public EditorOnX11 {
 protected:
  void Type(const std::string& Text) { Xdotool({"type", "--delay", "25", Text}); }

  // Opens the custom variables' script editor from the main window.
  bool OpenScriptEditor(TX11Window& Dialog) {
    Focus(FMain);
    Keys("F12");
    if (!WaitShown(1, "no script editor")) return false;
    return FindWindow(FDisplay, "^Script Editor - Custom Variables", Dialog, 5000) || Failed("not the script editor");
  }
};

// Where the test project's form shows: the box of its colour in the main window.
bool FormBox(const TXwdImage& Screen, const TX11Window& Window, long& Left, long& Top, long& Right, long& Bottom) {
  const uint32_t color = TEditorTestProject::FormColor & 0xFFFFFF;
  Left = Top = 1 << 30;
  Right = Bottom = -1;
  for (long y = std::max(0L, Window.Y); y < std::min<long>(Screen.Height, Window.Y + Window.Height); ++y)
    for (long x = std::max(0L, Window.X); x < std::min<long>(Screen.Width, Window.X + Window.Width); ++x)
      if (Screen.Pixel(static_cast<int>(x), static_cast<int>(y)) == color) {
        Left = std::min(Left, x);
        Top = std::min(Top, y);
        Right = std::max(Right, x + 1);
        Bottom = std::max(Bottom, y + 1);
      }
  return Right > Left && Right - Left > 50;
}

std::string WithoutCarriageReturns(std::string Text) {
  std::erase(Text, '\r');
  return Text;
}

// Decimals (where a dot opens no member list) and member access (where it does), typed at a
// user's pace: the editor holds exactly the keys typed.
TEST_P(InputOnX11, ScriptEditorKeepsEveryTypedCharacter) {
  ASSERT_TRUE(StartEditor());
  TX11Window dialog;
  ASSERT_TRUE(OpenScriptEditor(dialog));
  const std::string script =
      "const Half = 1.5;\n"
      "const Rate = 0.25; const Big = 12.75;\n"
      "var Width = Half.Value;\n"
      "var Text = Play.Caption;\n"
      "a b;c\n";
  Keys("ctrl+a");
  // Line by line: xdotool types a line break as a key no keyboard has.
  for (size_t from = 0; from < script.size();) {
    const size_t end = script.find('\n', from);
    Type(script.substr(from, end - from));
    Keys("Return");
    from = end + 1;
  }
  Keys("ctrl+a");
  Keys("ctrl+c");
  std::string text;
  ASSERT_TRUE(PollUntil([&] { return ReadClipboard(FDisplay, text) && !text.empty(); }, 10000)) << FEditor.Stderr;
  EXPECT_EQ(WithoutCarriageReturns(text), script);
  ExpectNoXErrors(FEditor.Stderr);
}

// The script editor writes in a monospaced face: a line of narrow letters ends where a line of as
// many wide ones does. A line's end is the right edge of its ink, the caret kept out of the way at
// the start of the last line; no dot, which would open the member list.
TEST_P(InputOnX11, ScriptEditorWritesInCellsOfOneWidth) {
  ASSERT_TRUE(StartEditor());
  TX11Window dialog;
  ASSERT_TRUE(OpenScriptEditor(dialog));
  Keys("ctrl+a");
  Type("iiii;");
  Keys("Return");
  Type("WWWW;");
  Keys("Home");
  // The start of the editor's text area, clear of its frame, wide enough for the lines typed.
  const long left = dialog.X + 16, right = dialog.X + 200, top = dialog.Y + 12, bottom = dialog.Y + 200;
  // The right end of each line's ink, top to bottom; a band of ink lower than a letter is none.
  auto lineEnds = [&](const TXwdImage& Screen) {
    std::vector<long> ends;
    long lineTop = -1;
    for (long y = top; y < bottom; ++y) {
      const uint32_t paper = Screen.Pixel(static_cast<int>(right), static_cast<int>(y));
      long end = -1;
      for (long x = right; x >= left && end < 0; --x) {
        const uint32_t p = Screen.Pixel(static_cast<int>(x), static_cast<int>(y));
        int difference = 0;
        for (int shift : {0, 8, 16}) difference += std::abs(int(p >> shift & 0xFF) - int(paper >> shift & 0xFF));
        if (difference > 150) end = x;
      }
      if (end >= 0 && lineTop < 0) {
        ends.push_back(end);
        lineTop = y;
      }
      if (end >= 0) ends.back() = std::max(ends.back(), end);
      if (end < 0 && lineTop >= 0) {
        if (y - lineTop < 4) ends.pop_back();
        lineTop = -1;
      }
    }
    return ends;
  };
  std::vector<long> ends, last;
  int same = 0;
  TXwdImage screen;
  // Settled: the same lines in three screens in a row.
  PollUntil(
      [&] {
        std::string error;
        if (!CaptureScreen(FDisplay, screen, error)) return false;
        ends = lineEnds(screen);
        same = ends == last ? same + 1 : 0;
        last = ends;
        return ends.size() == 2 && same >= 2;
      },
      10000);
  ASSERT_EQ(ends.size(), 2u) << "not two lines of text in the editor: " << ::testing::PrintToString(ends);
  EXPECT_LE(std::labs(ends[0] - ends[1]), 1)
      << "\"iiii;\" ends at " << ends[0] - left << ", \"WWWW;\" at " << ends[1] - left;
  ExpectNoXErrors(FEditor.Stderr);
}

// A click on a dialog's button reaches the button, and after the dialog the main window's menu
// bar takes clicks again.
TEST_P(InputOnX11, DialogAndMainWindowTakeClicks) {
  ASSERT_TRUE(StartEditor());
  const auto captions = MenuCaptions(FScreen, FMain);
  ASSERT_GE(captions.size(), 1u) << "no menu bar in " << FMain.Geometry;
  TX11Window dialog;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(OpenScriptEditor(dialog));
    // "Close" sits in the bottom-right corner.
    Click(dialog.X + dialog.Width - 70, dialog.Y + dialog.Height - 52);
    ASSERT_TRUE(WaitShown(0, "the dialog's Close button took no click (round " + std::to_string(round + 1) + ")"));
  }
  Click((captions[0].first + captions[0].second) / 2, FMain.Y + 10);
  ASSERT_TRUE(WaitShown(1, "the main window's menu took no click after the dialog"));
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the menu stays"));
  ExpectNoXErrors(FEditor.Stderr);
}

// Closing a dialog with the keyboard leaves the keyboard with the main window: its shortcuts
// work at once, without the window being clicked or focused again.
TEST_P(InputOnX11, KeysReturnToTheMainWindowAfterADialog) {
  ASSERT_TRUE(StartEditor());
  TX11Window dialog;
  ASSERT_TRUE(OpenScriptEditor(dialog));
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the script editor stays"));
  Keys("ctrl+p");
  ASSERT_TRUE(WaitShown(1, "the main window took no keys after the dialog closed"));
  ASSERT_TRUE(FindWindow(FDisplay, "^Options$", dialog, 5000));
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the options dialog stays"));
  ExpectNoXErrors(FEditor.Stderr);
}

// A zoom typed into the zoom box applies on Enter and scales the whole form, its background
// included; the box's arrow opens its list.
TEST_P(InputOnX11, ZoomTypedIntoTheBoxScalesTheForm) {
  const std::string project = TempDir() + "/ZoomSkin.zcs5proj";
  WriteEditorTestProject(UTF8ToString(project));
  ASSERT_TRUE(StartEditor(false, project));
  // The window is larger than the screen: its bottom-right corner, with the zoom box, is brought
  // onto it. A window manager puts the frame's corner where the window is moved to.
  long frame[4] = {};  // left, right, top, bottom
  FrameExtents(FDisplay, std::stoul(FMain.Id), frame);
  Xdotool({"windowmove", FMain.Id, std::to_string(FScreen.Width - FMain.Width - frame[0]),
           std::to_string(FScreen.Height - FMain.Height - frame[2])});
  ASSERT_TRUE(PollUntil(
      [&] {
        TX11Window moved;
        if (!FindWindow(FDisplay, "^ZEPH Skin Editor - ", moved, 1000) || moved.X != FScreen.Width - FMain.Width)
          return false;
        FMain = moved;
        return true;
      },
      10000));
  long left = 0, top = 0, right = 0, bottom = 0;
  auto formIs = [&](long Width, long Height) {
    return PollUntil(
        [&] {
          std::string error;
          return CaptureScreen(FDisplay, FScreen, error) && FormBox(FScreen, FMain, left, top, right, bottom) &&
                 std::abs(right - left - Width) <= 2 && std::abs(bottom - top - Height) <= 2;
        },
        20000);
  };
  ASSERT_TRUE(PollUntil(
      [&] {
        std::string error;
        return CaptureScreen(FDisplay, FScreen, error) && FormBox(FScreen, FMain, left, top, right, bottom);
      },
      20000))
      << "the project's form does not show";
  const long width = right - left, height = bottom - top;
  const long boxX = FMain.X + FMain.Width - 50, boxY = FMain.Y + FMain.Height - 28;
  Focus(FMain);
  for (const auto& [typed, percent] : {std::pair{"200%", 200}, std::pair{"150", 150}}) {
    Click(boxX, boxY);
    Keys("ctrl+a");
    Type(typed);
    Keys("Return");
    EXPECT_TRUE(formIs(width * percent / 100, height * percent / 100))
        << typed << ": the form shows " << right - left << " x " << bottom - top << ", " << width << " x " << height
        << " at 100 %";
  }
  Click(FMain.X + FMain.Width - 24, boxY);
  ASSERT_TRUE(WaitShown(1, "the zoom box's list did not open"));
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the zoom box's list stays"));
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, InputOnX11, ::testing::Bool(), Desktops);

}  // namespace
