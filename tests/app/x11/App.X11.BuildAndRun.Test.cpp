// Build and Run finds a running player by its main window, as another program on the screen
// shows it, and keeps where it is installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A program that runs until its input closes, installed under a name of its own.
class TRunningProgram {
 public:
  explicit TRunningProgram(const std::string& Path) {
    fs::create_directories(fs::path(Path).parent_path());
    fs::copy_file("/bin/cat", Path, fs::copy_options::overwrite_existing);
    int fds[2];
    if (pipe(fds) != 0) return;
    FPid = fork();
    if (FPid == 0) {
      dup2(fds[0], STDIN_FILENO);
      close(fds[0]);
      close(fds[1]);
      execl(Path.c_str(), Path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
    FInput = fds[1];
  }
  ~TRunningProgram() {
    if (FInput >= 0) close(FInput);
    if (FPid > 0) waitpid(FPid, nullptr, 0);
  }
  TRunningProgram(const TRunningProgram&) = delete;
  TRunningProgram& operator=(const TRunningProgram&) = delete;
  pid_t Pid() const { return FPid; }

 private:
  pid_t FPid = -1;
  int FInput = -1;
};

class BuildAndRunOnX11 : public EditorOnX11 {};

TEST_P(BuildAndRunOnX11, BuildAndRunFindsTheRunningPlayerByItsWindow) {
  const std::string root = TempDir() + (GetParam() ? "/running-player-wm" : "/running-player");
  fs::remove_all(root);
  fs::create_directories(root + "/tmp");
  const std::string player = root + "/opt/zeph/zeph-running";
  TRunningProgram running(player);
  ASSERT_GT(running.Pid(), 0);
  TX11ProgramWindow window(FDisplay, "TZEPHMainForm", running.Pid());
  ASSERT_TRUE(PollUntil([&] { return window.Shown(); }, 20000));

  // A profile without a player: the editor looks for one. The package goes to the temporary folder.
  fs::remove(ConfigFile(FProgram));
  const char* tmp = std::getenv("TMPDIR");
  const std::string savedTmp = tmp ? tmp : "";
  setenv("TMPDIR", (root + "/tmp").c_str(), 1);
  const bool started = StartEditor();
  if (tmp)
    setenv("TMPDIR", savedTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
  ASSERT_TRUE(started);
  Focus(FMain);
  Keys("ctrl+F9");
  EXPECT_TRUE(PollUntil([&] { return fs::exists(root + "/tmp/NewSkin.zcs5"); }, 30000)) << "nothing built";
  ASSERT_TRUE(CloseEditor());
  EXPECT_TRUE(FileHasText(ConfigFile(FProgram), "PlayerFileName=" + player));
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, BuildAndRunOnX11, ::testing::Bool(), Desktops);

}  // namespace
