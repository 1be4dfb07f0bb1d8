// zephse on a private Xvfb server with the SDL backend: its editor window appears on the screen
// and a close request from the X side (what a window manager sends for the close button) ends
// the program cleanly. Skips when the server cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "app/ZephseProcess.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Geometry.h"
#include "rtl/RTL.Units.h"
#include "skinplayer/controls/ZSE.Controls.Units.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"
#include "zcl/ui/ZCL.UI.Units.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"
#include "zephse/main/EditorTestProject.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zse/engine/ZSE.Engine.Units.h"
#include "zse/formats/ZSE.Formats.Units.h"
#include "zse/script/ZSE.Script.Units.h"

// Sends the X window Window the close request of the window-manager protocol (WM_DELETE_WINDOW);
// kept apart from GoogleTest, whose names Xlib's macros break.
bool RequestClose(const std::string& Display, unsigned long Window);

namespace {

TXvfb& Server() {
  static TXvfb server;
  return server;
}
std::string GSkipReason;

// Polls an outside process's state (nothing here to wait on) until Done or TimeoutMs passed.
bool PollUntil(const std::function<bool()>& Done, int TimeoutMs = 60000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
}

long ShellValue(const std::string& Shell, const std::string& Name) {
  const size_t at = Shell.find(Name + "=");
  return at == std::string::npos ? -1 : std::stol(Shell.substr(at + Name.size() + 1));
}

struct TX11Window {
  std::string Id, Geometry;
  long X = -1, Y = -1, Width = -1, Height = -1;
};

// The first window whose name matches the regular expression Name, with its place on the screen.
bool FindWindow(const std::string& Display, const std::string& Name, TX11Window& Window) {
  const bool found = PollUntil([&] {
    std::string out;
    if (RunX11Tool(Display, {"xdotool", "search", "--name", Name}, &out) != 0) return false;
    Window.Id = out.substr(0, out.find('\n'));
    return !Window.Id.empty();
  });
  if (!found || RunX11Tool(Display, {"xdotool", "getwindowgeometry", "--shell", Window.Id}, &Window.Geometry) != 0)
    return false;
  Window.X = ShellValue(Window.Geometry, "X");
  Window.Y = ShellValue(Window.Geometry, "Y");
  Window.Width = ShellValue(Window.Geometry, "WIDTH");
  Window.Height = ShellValue(Window.Geometry, "HEIGHT");
  return true;
}

// The program keeps its profile beside itself; a profile with the editor's settings section makes
// no first start, whose language question would wait for an answer before the window shows.
void KnownProfile() {
  const std::string program = ZEPHSE_PROGRAM;
  const std::string folder = program.substr(0, program.rfind('/')) + "/Profile";
  const std::string config = folder + "/" + program.substr(program.rfind('/') + 1) + ".ini";
  std::ifstream in(config);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.find("[SkinEditor]") != std::string::npos) return;
  std::filesystem::create_directories(folder);
  std::ofstream(config, std::ios::app) << "\r\n[SkinEditor]\r\n";
}

}  // namespace

void ZephseTestSetup() {
  InitializeUnits(RtlUnits());
  // The project the editor is started with is written here, on the headless backend.
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(VclUnits());
  InitializeUnits(ZclBaseUnits());
  InitializeUnits(ZclGraphicsUnits());
  InitializeUnits(ZclUiUnits());
  InitializeUnits(ZclControlsUnits());
  InitializeUnits(ZseEngineUnits());
  InitializeUnits(ZseScriptUnits());
  InitializeUnits(ZseFormatsUnits());
  InitializeUnits(ZseControlsUnits());
  TZEPHSEHelper::RegisterProjectFormats();
  if (::testing::GTEST_FLAG(list_tests)) return;  // test discovery needs no server
  std::string error;
  if (!Server().Start(error)) GSkipReason = "Xvfb cannot start: " + error;
}

TEST(ZephseX11, MainWindowShowsAndClosesCleanly) {
  if (!GSkipReason.empty()) {
    GTEST_SKIP() << GSkipReason << " (scripts/setup.sh --x11)";
  }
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
  if (!GSkipReason.empty()) {
    GTEST_SKIP() << GSkipReason << " (scripts/setup.sh --x11)";
  }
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
