#pragma once
// The editor on one of the display tests' private servers (bare, or under openbox), started from a
// copy of the program with a profile of its own and driven as a user drives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/ZephseProcess.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

// The editor on one of the servers, started from a copy of the program with a profile of its own.
class EditorOnX11 : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string skip;
    FServer = Desktop(GetParam(), skip);
    if (!FServer) GTEST_SKIP() << skip;
    FDisplay = FServer->Display();
    FProgram = CopyProgram(TempDir() + "/editor");
  }

  void TearDown() override {
    if (FEditor.Running()) FEditor.Wait(0);
  }

  // Gives the running test a program folder of its own under Area: a first start's layout, and no
  // profile or skin settings that earlier tests left in the shared one.
  void UseOwnProgramFolder(const std::string& Area) {
    std::string folder = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(folder.begin(), folder.end(), '/', '-');
    folder = TempDir() + "/" + Area + "/" + folder;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    FProgram = CopyProgram(folder);
  }

  // Starts the editor and waits until its main window is painted. Fresh: no profile yet, so the
  // first start asks for the language; Enter takes the one offered.
  // Project: the file to open, none for a new skin. Environment: "NAME=value" entries the editor
  // runs with besides the display's.
  bool StartEditor(bool Fresh = false, const std::string& Project = {},
                   const std::vector<std::string>& Environment = {}) {
    if (!Fresh) KnownProfile(FProgram);
    FEditor.Program = FProgram;
    FEditor.AlarmSeconds = 600;
    std::vector<std::string> args;
    if (!Project.empty()) args.push_back(Project);
    std::vector<std::string> set{"DISPLAY=" + FDisplay, "ZEPHSE_BACKEND=sdl"};
    set.insert(set.end(), Environment.begin(), Environment.end());
    if (!FEditor.Start(args, set, {"WAYLAND_DISPLAY"})) return false;
    FWatcher = std::make_unique<TX11Watcher>(FDisplay);
    if (Fresh) {
      TX11Window question;
      if (!FindWindow(FDisplay, "^Select Language$", question)) return Failed("no language question");
      Focus(question);
      Keys("Return");
    }
    if (!FindWindow(FDisplay, "^ZEPH Skin Editor - ", FMain)) return Failed("no editor window");
    const int cx = static_cast<int>(FMain.X + FMain.Width / 2), cy = static_cast<int>(FMain.Y + FMain.Height / 2);
    std::string error;
    if (!PollUntil([&] { return CaptureScreen(FDisplay, FScreen, error) && FScreen.Pixel(cx, cy) != 0; }))
      return Failed("the editor window stays black " + error);
    FBaseline = FWatcher->ShownWindows();
    return true;
  }

  // The screen's size, as the root window has it.
  bool ScreenSize(long& Width, long& Height) {
    std::string out;
    if (RunX11Tool(FDisplay, {"xdotool", "getdisplaygeometry"}, &out) != 0) return false;
    std::istringstream(out) >> Width >> Height;
    return Width > 0 && Height > 0;
  }

  bool Failed(const std::string& What) {
    const bool running = FEditor.Running();
    ADD_FAILURE() << What << (running ? "" : "; the editor ended") << ":\n" << FEditor.Stderr;
    return false;
  }

  void Xdotool(const std::vector<std::string>& Args) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), Args.begin(), Args.end());
    EXPECT_EQ(RunX11Tool(FDisplay, command), 0);
  }
  // A window manager gives the keyboard to the window a user works in; without one the test
  // does.
  void Focus(const TX11Window& Window) {
    if (!GetParam()) Xdotool({"windowfocus", "--sync", Window.Id});
  }
  void Keys(const std::string& Keys) { Xdotool({"key", "--clearmodifiers", Keys}); }
  void Click(long X, long Y) { Xdotool({"mousemove", std::to_string(X), std::to_string(Y), "click", "1"}); }

  // Waits until Count windows besides the main window are on the screen.
  bool WaitShown(int Count, const std::string& What) {
    const bool settled =
        PollUntil([&] { return !FEditor.Running() || FWatcher->ShownWindows() == FBaseline + Count; }, 20000);
    return settled && FEditor.Running() ? true : Failed(What);
  }

  // The window named Name other than Other: a dialog's question box, titled as the dialog is.
  bool OtherWindow(const std::string& Name, const TX11Window& Other, TX11Window& Window) {
    std::string ids;
    if (RunX11Tool(FDisplay, {"xdotool", "search", "--onlyvisible", "--name", Name}, &ids) != 0) return false;
    std::istringstream list(ids);
    for (std::string id; std::getline(list, id);)
      if (!id.empty() && id != Other.Id) {
        Window.Id = id;
        return ReadGeometry(FDisplay, Window);
      }
    return false;
  }

  // Ends the editor as its window's close button does; true when it ended cleanly.
  bool CloseEditor() {
    if (!RequestClose(FDisplay, std::stoul(FMain.Id))) return Failed("no close request");
    const int status = FEditor.Wait(60000);
    EXPECT_EQ(status, 0) << FEditor.Stderr;
    return status == 0;
  }

  TXvfb* FServer = nullptr;
  std::string FDisplay;
  std::string FProgram;
  TZephseProcess FEditor;
  std::unique_ptr<TX11Watcher> FWatcher;
  TX11Window FMain;
  TXwdImage FScreen;  // as the editor first showed
  int FBaseline = 0;
};

inline std::string Desktops(const ::testing::TestParamInfo<bool>& Info) {
  return Info.param ? "Openbox" : "NoWindowManager";
}

struct TArea {
  long Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  long Width() const { return Right - Left; }
  long Height() const { return Bottom - Top; }
};

// The pixels of Areas (screen coordinates), once they stay the same for a while; Screen, when
// given, receives the last screen read.
inline bool SettledPixels(const std::string& Display, const std::vector<TArea>& Areas, std::vector<uint32_t>& Pixels,
                          int TimeoutMs = 30000, TXwdImage* Screen = nullptr) {
  auto take = [&](std::vector<uint32_t>& Into) {
    TXwdImage screen;
    std::string error;
    if (!CaptureScreen(Display, screen, error)) return false;
    Into.clear();
    for (const TArea& a : Areas)
      for (long y = a.Top; y < a.Bottom; ++y)
        for (long x = a.Left; x < a.Right; ++x) Into.push_back(screen.Pixel(static_cast<int>(x), static_cast<int>(y)));
    if (Screen) *Screen = std::move(screen);
    return true;
  };
  std::vector<uint32_t> before;
  return PollUntil(
      [&] {
        if (!take(before)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        return take(Pixels) && Pixels == before;
      },
      TimeoutMs);
}

// The box of the pixels of Color in Window (clipped to the screen).
inline TArea ColorBox(const TXwdImage& Screen, const TX11Window& Window, uint32_t Color) {
  TArea box;
  for (long y = std::max(0L, Window.Y); y < std::min<long>(Screen.Height, Window.Y + Window.Height); ++y)
    for (long x = std::max(0L, Window.X); x < std::min<long>(Screen.Width, Window.X + Window.Width); ++x)
      if (Screen.Pixel(static_cast<int>(x), static_cast<int>(y)) == (Color & 0xFFFFFF)) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box;
}

// Pixels of Area on Screen other than Color.
inline long Others(const TXwdImage& Screen, const TArea& Area, uint32_t Color) {
  long count = 0;
  for (long y = Area.Top; y < Area.Bottom; ++y)
    for (long x = Area.Left; x < Area.Right; ++x) count += Screen.Pixel(int(x), int(y)) != (Color & 0xFFFFFF);
  return count;
}

// The form of Color shows in Window: a box of it at least Min pixels wide and high.
inline bool FormShows(const std::string& Display, const TX11Window& Window, uint32_t Color, TArea& Box,
                      long Min = 100) {
  return PollUntil(
      [&] {
        TXwdImage screen;
        std::string error;
        if (!CaptureScreen(Display, screen, error)) return false;
        Box = ColorBox(screen, Window, Color);
        return Box.Width() >= Min && Box.Height() >= Min;
      },
      20000);
}

// Refused requests are reported on standard error; none may happen at all.
inline void ExpectNoXErrors(const std::string& Stderr) {
  EXPECT_EQ(Stderr.find("X error"), std::string::npos) << Stderr;
}

// The status row along the bottom of the desktop area (desktop colour, player state, place, size
// and the zoom box at its right end) ends on the screen: in the column through the zoom box,
// scanning up from the window's bottom (or the screen's, when the window reaches below it), the
// box's face lies between two lines of its frame, and a line of the frame's colour below them, the
// row's lower border, is on the screen too.
inline bool StatusRowOnScreen(const TXwdImage& Screen, const TX11Window& Window) {
  const int x = static_cast<int>(Window.X + Window.Width - 50);
  const int bottom = static_cast<int>(std::min<long>(Window.Y + Window.Height, Screen.Height)) - 1;
  std::vector<std::pair<uint32_t, int>> runs;  // colour and length, from the bottom up
  for (int y = bottom; y >= std::max(0, bottom - 80); --y) {
    const uint32_t p = Screen.Pixel(x, y);
    if (!runs.empty() && runs.back().first == p)
      ++runs.back().second;
    else
      runs.push_back({p, 1});
  }
  for (size_t face = 2; face + 1 < runs.size(); ++face) {
    const uint32_t frame = runs[face - 1].first;
    if (runs[face].second < 12 || runs[face - 1].second != 1 || runs[face + 1].second != 1 ||
        runs[face + 1].first != frame)
      continue;
    for (size_t below = 0; below + 1 < face - 1; ++below)
      if (runs[below].first == frame && runs[below].second == 1) return true;
  }
  return false;
}

// The captions of a menu bar along the top of Window: the words of its first line, as
// horizontal ranges of the screen, left to right.
inline std::vector<std::pair<long, long>> MenuCaptions(const TXwdImage& Screen, const TX11Window& Window) {
  const long left = std::max(0L, Window.X), right = std::min<long>(Screen.Width, Window.X + 600);
  std::map<uint32_t, int> counts;
  for (long x = left; x < right; ++x) ++counts[Screen.Pixel(static_cast<int>(x), static_cast<int>(Window.Y + 10))];
  const uint32_t background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  auto ink = [&](long X) {
    for (long y = Window.Y + 2; y < Window.Y + 19; ++y) {
      const uint32_t p = Screen.Pixel(static_cast<int>(X), static_cast<int>(y));
      int difference = 0;
      for (int shift : {0, 8, 16}) difference += std::abs(int(p >> shift & 0xFF) - int(background >> shift & 0xFF));
      if (difference > 150) return true;
    }
    return false;
  };
  std::vector<std::pair<long, long>> words;
  for (long x = left; x < right; ++x) {
    if (!ink(x)) continue;
    if (words.empty() || x - words.back().second > 5)
      words.push_back({x, x});
    else
      words.back().second = x;
  }
  return words;
}

// The rows of text in the box's report (right of its icon, above its button): bands of pixels far
// from the report's background, its most common colour. Rows start at the report's left edge; its
// left half is read, clear of the scroll bar at its right that spans every row.
inline int TextRows(const TXwdImage& Screen, const TX11Window& Box) {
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
