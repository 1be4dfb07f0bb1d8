// No window of the editor shows on the screen before its first frame, bare and under openbox:
// while a project opens at start, every window on the screen shows something, none is black.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "rtl/RTL.Types.h"
#include "support/TestSupport.h"
#include "zephse/main/EditorTestProject.h"

namespace {

using namespace std::chrono_literals;

using FirstFrameOnX11 = EditorOnX11;

TEST_P(FirstFrameOnX11, NoWindowShowsBlackWhileTheEditorStartsWithAProject) {
  const std::string project = TempDir() + "/FirstFrameSkin.zcs5proj";
  WriteEditorTestProject(UTF8ToString(project));
  KnownProfile(FProgram);
  FEditor.Program = FProgram;
  FEditor.AlarmSeconds = 600;
  FWatcher = std::make_unique<TX11Watcher>(FDisplay);
  ASSERT_TRUE(FEditor.Start({project}, {"DISPLAY=" + FDisplay, "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"}));
  const uint32_t form = TEditorTestProject::FormColor & 0xFFFFFF;
  int black = 0, samples = 0;
  std::set<std::string> blackOnes;  // which windows showed black, to tell them apart
  bool painted = false;
  // Sampled often until the project's form shows, and a moment after.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  auto settled = deadline;
  while (std::chrono::steady_clock::now() < std::min(deadline, settled) && FEditor.Running()) {
    for (int i = 0; i < 20; ++i, ++samples) {
      std::string described;
      black = std::max(black, FWatcher->BlackWindows(&described));
      if (!described.empty()) blackOnes.insert(described);
      std::this_thread::sleep_for(2ms);
    }
    if (painted) continue;
    TXwdImage screen;
    std::string error;
    if (!FindWindow(FDisplay, "^ZEPH Skin Editor - ", FMain, 1) || !CaptureScreen(FDisplay, screen, error)) continue;
    for (int y = 0; y < screen.Height && !painted; y += 2)
      for (int x = 0; x < screen.Width && !painted; x += 2) painted = screen.Pixel(x, y) == form;
    if (painted) settled = std::chrono::steady_clock::now() + 1s;
  }
  ASSERT_TRUE(painted) << "the project's form never showed " << FEditor.Stderr;
  std::string which;
  for (const std::string& one : blackOnes) which += one;
  EXPECT_EQ(black, 0) << "a black window showed while the editor started (" << samples << " looks):\n" << which;
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, FirstFrameOnX11, ::testing::Bool(), Desktops);

}  // namespace
