// The editor's Build and Run finds the installed player as Linux installs one: a program on the
// search path, or the one its desktop entry starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program/ProgramFixture.h"
#include "rtl/RTL.Objects.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zephse/main/ZEPHSE.MainForm.Commands.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope of the object.
class TEnvironment {
 public:
  TEnvironment(const char* Name, const std::string& Value) : FName(Name) {
    if (const char* old = std::getenv(Name)) FOld = old, FHad = true;
    setenv(Name, Value.c_str(), 1);
  }
  ~TEnvironment() {
    if (FHad)
      setenv(FName, FOld.c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  const char* FName;
  std::string FOld;
  bool FHad = false;
};

std::string WriteProgram(const std::string& Path) {
  fs::create_directories(fs::path(Path).parent_path());
  std::ofstream(Path) << "#!/bin/sh\n";
  fs::permissions(Path, fs::perms::owner_all);
  return Path;
}

TEST_F(TProgramTest, BuildAndRunFindsThePlayerOnThePathOrThroughItsDesktopEntry) {
  const std::string root = TempDir() + "/build-and-run";
  fs::remove_all(root);
  const TEnvironment data("XDG_DATA_HOME", root + "/data");
  const TEnvironment dirs("XDG_DATA_DIRS", root + "/none");
  const TEnvironment path("PATH", root + "/bin:" + std::getenv("PATH"));
  fs::create_directories(root + "/tmp");
  const TEnvironment tmp("TMPDIR", root + "/tmp");
  std::vector<String> launched;
  const detail::TShellLauncher previous = detail::SetShellLauncher([&](const String& FileName, const String& Parameters) {
    launched.push_back(FileName + u" " + Parameters);
    return true;
  });
  TScopeGuard restore([&] { detail::SetShellLauncher(previous); });
  StartEditor();
  TZEPHSEProjectManager* project = Windows.MainForm->GetProject();
  const String package = TZEPHSEProjectManager::TempBuildFileName();

  struct TCase {
    const char* Where;
    std::string Player;
  } cases[] = {
      // Installed on the search path under its own name.
      {"path", WriteProgram(root + "/bin/zeph")},
      // Elsewhere, with a desktop entry that starts it.
      {"desktop entry", WriteProgram(root + "/opt/zeph/zeph-player")},
  };
  fs::create_directories(root + "/data/applications");
  std::ofstream(root + "/data/applications/zeph.desktop")
      << "[Desktop Entry]\nType=Application\nName=ZEPH\nExec=\"" << cases[1].Player << "\" %U\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Where);
    if (c.Player != cases[0].Player) fs::remove(cases[0].Player);
    project->SetPlayerFileName(String());
    fs::remove(StringToUTF8(package));
    launched.clear();
    Windows.MainForm->GetCommands()->acBuildAndRun->Execute();
    RunUntilIdle();
    EXPECT_EQ(Modals, std::vector<String>{});
    EXPECT_EQ(project->GetPlayerFileName(), UTF8ToString(c.Player));
    EXPECT_TRUE(fs::exists(StringToUTF8(package)));
    EXPECT_EQ(launched, std::vector<String>{UTF8ToString(c.Player) + u" /SKIN_APPLY=\"" + package + u"\""});
  }

  // Found once, the player is not looked for again: gone, it is reported (message 20).
  fs::remove(cases[1].Player);
  launched.clear();
  Windows.MainForm->GetCommands()->acBuildAndRun->Execute();
  RunUntilIdle();
  EXPECT_EQ(Modals.size(), 1u);
  EXPECT_TRUE(launched.empty());
}

}  // namespace
