// zephse on a private Xvfb server with the SDL backend: its editor window appears on the screen
// and a close request from the X side (what a window manager sends for the close button) ends
// the program cleanly. Skips when the server cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "app/ZephseProcess.h"
#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Geometry.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "zephse/main/EditorTestProject.h"
#include "zephse/project/ProjectTestSupport.h"
#include "zephse/project/ZEPHSE.Project.Units.h"

namespace {

std::string GSkipReason;

// The bare server of the tests below.
TXvfb& Server() { return *Desktop(false, GSkipReason); }

}  // namespace

TXvfb* Desktop(bool WindowManager, std::string& SkipReason) {
  struct TServer {
    TXvfb Server;
    std::string Error;
    bool Tried = false;
  };
  static TServer servers[2];
  TServer& s = servers[WindowManager ? 1 : 0];
  if (!s.Tried) {
    s.Tried = true;
    if (!s.Server.Start(s.Error))
      s.Error = "Xvfb cannot start: " + s.Error;
    else if (WindowManager && !s.Server.StartWindowManager(s.Error))
      s.Error = "no window manager: " + s.Error;
  }
  SkipReason = s.Error;
  return s.Error.empty() ? &s.Server : nullptr;
}

void ZephseTestSetup() {
  // The project the editor is started with is written here, on the headless backend.
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZephseProjectUnits());
}

TEST(ZephseX11, MainWindowShowsAndClosesCleanly) {
  if (!Desktop(false, GSkipReason)) GTEST_SKIP() << GSkipReason;
  const std::string display = Server().Display();
  KnownProfile();
  TZephseProcess zephse;
  ASSERT_TRUE(zephse.Start({}, {"DISPLAY=" + display, "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"}));

  TX11Window window;
  if (!FindWindow(display, "^ZEPH Skin Editor - ", window)) {
    const int status = zephse.Wait(0);
    FAIL() << "no editor window on " << display << "; zephse ended with " << status << ": " << zephse.Stderr;
  }
  const std::string id = window.Id;
  const long x = window.X, y = window.Y, width = window.Width, height = window.Height;
  ASSERT_GT(width, 100) << window.Geometry;
  ASSERT_GT(height, 100) << window.Geometry;

  // The window paints its panels over the whole of it; the root window around it stays black.
  const int cx = static_cast<int>(x + width / 2), cy = static_cast<int>(y + height / 2);
  const int right = static_cast<int>(x + width - 2), bottom = static_cast<int>(y + height - 2);
  TXwdImage image;
  std::string error;
  const bool painted = PollUntil([&] {
    error.clear();
    return CaptureScreen(display, image, error) && image.Pixel(cx, cy) != 0 &&
           image.Pixel(static_cast<int>(x + 1), static_cast<int>(y + 1)) != 0 && image.Pixel(right, bottom) != 0;
  });
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_TRUE(painted) << std::hex << "centre 0x" << image.Pixel(cx, cy);
  if (x > 0) {
    EXPECT_EQ(image.Pixel(static_cast<int>(x - 1), cy), 0u);
  }

  ASSERT_TRUE(RequestClose(display, std::stoul(id)));
  EXPECT_EQ(zephse.Wait(), 0) << zephse.Stderr;
}

// The editor started with a project: its window carries the project's name, shows the project's
// main form on the design desktop, and a close request ends it (nothing modified, nothing asked).
TEST(ZephseX11, EditorShowsTheProjectOfItsCommandLine) {
  if (!Desktop(false, GSkipReason)) GTEST_SKIP() << GSkipReason;
  const std::string project = TempDir() + "/X11Skin.zcs5proj";
  WriteEditorTestProject(UTF8ToString(project));
  const std::string display = Server().Display();
  KnownProfile();
  TZephseProcess zephse;
  ASSERT_TRUE(zephse.Start({project}, {"DISPLAY=" + display, "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"}));

  const std::string caption = "^ZEPH Skin Editor - X11Skin\\.zcs5proj$";
  TX11Window window;
  if (!FindWindow(display, caption, window)) {
    std::string names;
    RunX11Tool(display, {"xdotool", "search", "--name", ".", "getwindowname", "%@"}, &names);
    const int status = zephse.Wait(0);
    FAIL() << "no window " << caption << " on " << display << " among:\n"
           << names << "zephse ended with " << status << ": " << zephse.Stderr;
  }

  // The form's colour somewhere inside the window (the desktop paints in its own time).
  const TAlphaColor color = TEditorTestProject::FormColor & 0xFFFFFF;
  TXwdImage image;
  std::string error;
  long hits = 0;
  const auto CountHits = [&] {
    hits = 0;
    for (long y = window.Y; y < window.Y + window.Height; ++y)
      for (long x = window.X; x < window.X + window.Width; ++x)
        hits += image.Pixel(static_cast<int>(x), static_cast<int>(y)) == color;
    // At least a tenth of the form's 200 x 100 fill: no stray pixel of the same colour.
    return hits >= 2000;
  };
  const bool found = PollUntil(
      [&] {
        error.clear();
        return CaptureScreen(display, image, error) && CountHits();
      },
      20000);
  ASSERT_TRUE(error.empty()) << error;
  const std::string screenshot = "app-x11-editor.ppm";
  EXPECT_TRUE(SavePpm(image, screenshot));
  std::printf("screenshot of the editor: %s (%dx%d)\n", screenshot.c_str(), image.Width, image.Height);
  EXPECT_TRUE(found) << hits << " pixels of 0x" << std::hex << color << " in " << window.Geometry;

  ASSERT_TRUE(RequestClose(display, std::stoul(window.Id)));
  EXPECT_EQ(zephse.Wait(), 0) << zephse.Stderr;
}

namespace {
// A generation-3 project of the first layout, whose skin version is 304.
TBytesVec ClassicProject() {
  TBytesVec entries;
  PutInt(entries, 1);
  PutText(entries, u"Main.ini");
  const std::string ini = "[FILE]\r\nAuthor=Bo\r\nSkinName=Classic\r\n";
  PutInt(entries, Cardinal(ini.size()));
  PutData(entries, ini);
  return OldProject(1, entries);
}
}  // namespace

// A project of an older skin generation named on the command line opens, converted: the window
// carries its name (with the error of a failed open, the editor would start a new skin instead).
TEST(ZephseX11, EditorOpensAnOlderProject) {
  if (!Desktop(false, GSkipReason)) GTEST_SKIP() << GSkipReason;
  const std::string project = TempDir() + "/Classic.zcs3proj";
  WriteFileBytes(UTF8ToString(project), ClassicProject());
  const std::string display = Server().Display();
  KnownProfile();
  TZephseProcess zephse;
  ASSERT_TRUE(zephse.Start({project}, {"DISPLAY=" + display, "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"}));

  TX11Window window;
  if (!FindWindow(display, "^ZEPH Skin Editor - Classic\\.zcs3proj$", window)) {
    std::string names;
    RunX11Tool(display, {"xdotool", "search", "--name", ".", "getwindowname", "%@"}, &names);
    const int status = zephse.Wait(0);
    FAIL() << "the older project did not open; windows:\n"
           << names << "zephse ended with " << status << ": " << zephse.Stderr;
  }
  ASSERT_TRUE(RequestClose(display, std::stoul(window.Id)));
  EXPECT_EQ(zephse.Wait(), 0) << zephse.Stderr;
}

// The same project damaged (its checksum no longer matches) cannot open: the error shows in a box
// named after the program, and the editor goes on with a new skin once it is closed.
TEST(ZephseX11, EditorReportsAnOlderProjectThatCannotOpen) {
  if (!Desktop(false, GSkipReason)) GTEST_SKIP() << GSkipReason;
  const std::string project = TempDir() + "/Damaged.zcs3proj";
  TBytesVec bytes = ClassicProject();
  bytes.back() ^= 0xFF;
  WriteFileBytes(UTF8ToString(project), bytes);
  const std::string display = Server().Display();
  KnownProfile();
  TZephseProcess zephse;
  ASSERT_TRUE(zephse.Start({project}, {"DISPLAY=" + display, "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"}));

  TX11Window box;
  if (!FindStayingWindow(display, "^ZEPH Skin Editor$", box, 30000)) {
    const int status = zephse.Wait(0);
    FAIL() << "no error box; zephse ended with " << status << ": " << zephse.Stderr;
  }
  // A box with room for its report, painted.
  EXPECT_GT(box.Width, 200) << box.Geometry;
  TXwdImage image;
  std::string error;
  EXPECT_TRUE(PollUntil([&] {
    return CaptureScreen(display, image, error) &&
           image.Pixel(static_cast<int>(box.X + box.Width / 2), static_cast<int>(box.Y + box.Height / 2)) != 0;
  })) << error;
  EXPECT_TRUE(SavePpm(image, "app-x11-damaged-project.ppm"));
  ASSERT_EQ(RunX11Tool(display, {"xdotool", "windowfocus", "--sync", box.Id, "key", "Return"}), 0);

  TX11Window window;
  ASSERT_TRUE(FindWindow(display, "^ZEPH Skin Editor - NewSkin", window)) << "no new skin after the box";
  ASSERT_TRUE(RequestClose(display, std::stoul(window.Id)));
  EXPECT_EQ(zephse.Wait(), 0) << zephse.Stderr;
}

namespace {

using ProjectsOnX11 = EditorOnX11;

// The design desktop's tabs and the forms below its rulers, as the screen shows them once they
// stay the same for a while (the rulers' pointer marks are left out).
bool DesktopAsShown(const std::string& Display, const TX11Window& Main, std::vector<uint32_t>& Pixels) {
  const long areas[2][4] = {{305, 130, 1015, 152}, {330, 180, 1015, 720}};
  std::vector<TArea> onScreen;
  for (const auto& a : areas) onScreen.push_back({Main.X + a[0], Main.Y + a[1], Main.X + a[2], Main.Y + a[3]});
  return SettledPixels(Display, onScreen, Pixels);
}

// An older project opened through File > Open after the new skin of a start shows as it does
// opened from the command line: nothing of the skin before it (Ember's main form with its size
// and content) stays on the forms they share.
TEST_P(ProjectsOnX11, AnOlderProjectOpensAsFromTheCommandLine) {
  const std::string project = TempDir() + "/Classic.zcs3proj";
  WriteFileBytes(UTF8ToString(project), ClassicProject());
  ASSERT_TRUE(StartEditor(false, project));
  ASSERT_TRUE(FindWindow(FDisplay, "^ZEPH Skin Editor - Classic\\.zcs3proj$", FMain)) << FEditor.Stderr;
  std::vector<uint32_t> fromCommandLine, fromOpen;
  ASSERT_TRUE(DesktopAsShown(FDisplay, FMain, fromCommandLine));
  ASSERT_TRUE(CloseEditor());

  // A second editor of a profile of its own starts with a new skin.
  FProgram = CopyProgram(TempDir() + "/editor2");
  ASSERT_TRUE(StartEditor());
  Focus(FMain);
  Keys("ctrl+o");
  TX11Window open;
  ASSERT_TRUE(FindWindow(FDisplay, "^Open$", open, 20000)) << "no open dialog";
  Focus(open);
  Xdotool({"type", "--delay", "20", project});
  Keys("Return");
  ASSERT_TRUE(FindWindow(FDisplay, "^ZEPH Skin Editor - Classic\\.zcs3proj$", FMain)) << FEditor.Stderr;
  ASSERT_TRUE(DesktopAsShown(FDisplay, FMain, fromOpen));
  size_t differ = 0;
  for (size_t i = 0; i < fromOpen.size() && i < fromCommandLine.size(); ++i)
    differ += fromOpen[i] != fromCommandLine[i];
  EXPECT_EQ(differ, 0u) << "pixels of the desktop differ from the command line's open";
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ProjectsOnX11, ::testing::Bool(), Desktops);

}  // namespace
