#pragma once
// The fixture of the editor's display tests: the editor on one of the private servers (bare, or
// under a window manager), started from a copy of the program with a profile of its own, driven
// with xdotool and read back with screenshots.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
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

  // Starts the editor (with the project file Project, when given) and waits until its main window
  // is painted. Fresh: no profile yet, so the first start asks for the language; Enter takes the
  // one offered.
  bool StartEditor(bool Fresh = false, const std::string& Project = {}) {
    if (!Fresh) KnownProfile(FProgram);
    FEditor.Program = FProgram;
    FEditor.AlarmSeconds = 600;
    std::vector<std::string> args;
    if (!Project.empty()) args.push_back(Project);
    if (!FEditor.Start(args, {"DISPLAY=" + FDisplay, "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"})) return false;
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
