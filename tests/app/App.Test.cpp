// The program's start: its command line, its debug log, and whole runs of zephse on the
// headless backend and without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/App.Startup.h"
#include "app/ZephseProcess.h"
#include "os/OS.Files.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/base/ZCL.Utils.CommandLine.h"
#include "zcl/base/ZCL.Utils.Logger.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZclBaseUnits());
}

namespace {

// Asks the program to close its main form as soon as its message loop runs (read by main only
// for these tests).
const std::string CloseAtStart = "ZEPHSE_TEST_CLOSE_AT_START=1";

TEST(StartOptions, FileAndDebugSwitch) {
  struct TCase {
    const char16_t* Params;
    const char16_t* FileName;
    bool Debug;
  };
  const TCase cases[] = {
      {u"", u"", false},
      {u"skin.zsk", u"skin.zsk", false},
      {u"\"/home/me/my skins/a.zsk\"", u"/home/me/my skins/a.zsk", false},
      {u"skin.zsk /DEBUG", u"skin.zsk", true},
      {u"/debug=1 skin.zsk", u"skin.zsk", true},
      {u"/debug skin.zsk", u"", true},  // a switch's parameter
      {u"-Debug", u"", true},
      {u"/debug=1", u"", true},
      {u"/debugger", u"", false},
      {u"/other=a.zsk", u"", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Params));
    const TEditorStartOptions options = ParseStartOptions(c.Params);
    EXPECT_EQ(StringToUTF8(options.FileName), StringToUTF8(c.FileName));
    EXPECT_EQ(options.Debug, c.Debug);
  }
}

// The program's own arguments, as the system hands them over: an absolute path is a file, not a
// switch, with or without blanks; switches keep working beside it.
TEST(StartOptions, ArgumentsFromTheSystem) {
  struct TCase {
    std::vector<const char*> Args;
    const char16_t* FileName;
    bool Debug;
  };
  const TCase cases[] = {
      {{"zephse", "/tmp/skin.zcs5proj"}, u"/tmp/skin.zcs5proj", false},
      {{"zephse", "/home/me/my skins/a.zcs5proj", "/debug"}, u"/home/me/my skins/a.zcs5proj", true},
      {{"zephse", "/debug=/tmp/log"}, u"", true},
      {{"zephse", "skin.zcs5proj"}, u"skin.zcs5proj", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.back());
    TZCLCommandLineProcessor::SetCommandLine(static_cast<int>(c.Args.size()), c.Args.data());
    const TEditorStartOptions options = ParseStartOptions(TZCLCommandLineProcessor::GetParams());
    EXPECT_EQ(StringToUTF8(options.FileName), StringToUTF8(c.FileName));
    EXPECT_EQ(options.Debug, c.Debug);
  }
}

TEST(StartOptions, DebugLogBesideTheProgramInProfile) {
  EXPECT_EQ(DebugLogFileName(u"/opt/zephse/bin/zephse"), u"/opt/zephse/bin/Profile/zephse.log");

  const String log = UTF8ToString(TempDir()) + u"/bin/Profile/zephse.log";
  ASSERT_TRUE(StartDebugLog(log));
  EXPECT_TRUE(DirectoryExists(ExtractFilePath(log)));
  EXPECT_EQ(DefaultLogFile(), log);
  SetDefaultLogFile(u"");

  // A folder that cannot be made leaves the log off.
  EXPECT_FALSE(StartDebugLog(u"/proc/zephse-none/Profile/zephse.log"));
  EXPECT_EQ(DefaultLogFile(), u"");
}

TEST(Program, HeadlessRunClosesItsMainFormAndExitsCleanly) {
  TZephseProcess zephse;
  EXPECT_EQ(zephse.Run({}, {"ZEPHSE_BACKEND=headless", CloseAtStart}), 0) << zephse.Stderr;
  EXPECT_EQ(zephse.ProgramStderr(), "") << zephse.Stderr;

  // A file to open and the debug switch: the log's folder is made beside the program.
  TZephseProcess debug;
  EXPECT_EQ(debug.Run({TempDir() + "/my skin.zsk", "/DEBUG"}, {"ZEPHSE_BACKEND=headless", CloseAtStart}), 0)
      << debug.Stderr;
  EXPECT_TRUE(DirectoryExists(ExtractFilePath(DebugLogFileName(UTF8ToString(ZEPHSE_PROGRAM)))));
}

// The fonts a start matched are kept in its profile: the next start takes them from there and
// leaves fontconfig's configuration unread (FC_DEBUG=1024 makes fontconfig tell each file it loads).
TEST(Program, ASecondStartTakesItsFontMatchesFromTheProfile) {
  namespace fs = std::filesystem;
  const std::string folder = TempDir() + "/fonts", program = folder + "/zephse";
  fs::create_directories(folder);
  std::error_code ec;
  fs::create_hard_link(ZEPHSE_PROGRAM, program, ec);
  if (ec) fs::copy_file(ZEPHSE_PROGRAM, program);
  fs::copy(fs::path(ZEPHSE_PROGRAM).parent_path() / "Langs", folder + "/Langs", fs::copy_options::recursive);
  const std::string cache = folder + "/Profile/" + StringToUTF8(FontMatchCacheName);
  for (int start = 1; start <= 2; ++start) {
    TZephseProcess zephse;
    zephse.Program = program;
    zephse.StdoutToo = true;
    EXPECT_EQ(zephse.Run({}, {"ZEPHSE_BACKEND=headless", CloseAtStart, "FC_DEBUG=1024"}), 0) << zephse.Stderr;
    EXPECT_EQ(zephse.Stderr.find("Loading config file") != std::string::npos, start == 1) << "start " << start;
    EXPECT_TRUE(fs::exists(cache)) << "start " << start;
  }
}

// Started by a relative name, as from PATH or "./zephse -debug": the name is no parameter, so the
// switch reaches the player core too (its start lines), and the log holds the line's reading.
TEST(Program, DebugSwitchAfterARelativeProgramName) {
  namespace fs = std::filesystem;
  const std::string folder = TempDir() + "/relative";
  fs::create_directories(folder);
  std::error_code ec;
  fs::create_hard_link(ZEPHSE_PROGRAM, folder + "/zephse", ec);
  if (ec) fs::copy_file(ZEPHSE_PROGRAM, folder + "/zephse");
  fs::copy(fs::path(ZEPHSE_PROGRAM).parent_path() / "Langs", folder + "/Langs", fs::copy_options::recursive);
  TZephseProcess zephse;
  zephse.Program = "./zephse";
  zephse.WorkDir = folder;
  EXPECT_EQ(zephse.Run({"-debug"}, {"ZEPHSE_BACKEND=headless", CloseAtStart}), 0) << zephse.Stderr;
  std::ifstream file(folder + "/Profile/zephse.log");
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("GetParams(\"./zephse -debug\")->\"-debug\""), std::string::npos) << log;
  EXPECT_NE(log.find("Initializing"), std::string::npos) << log;
}

TEST(Program, WithoutADisplaySaysSoAndFails) {
  struct TCase {
    std::vector<std::string> Set;
    const char* Says;
  };
  const TCase cases[] = {
      {{}, "zephse: no display available"},
      {{"ZEPHSE_BACKEND=none"}, "zephse: unknown ZEPHSE_BACKEND value \"none\""},
      {{"ZEPHSE_BACKEND=sdl", "DISPLAY=:none"}, "zephse: cannot open the display :none"},
  };
  for (const TCase& c : cases) {
    TZephseProcess zephse;
    EXPECT_EQ(zephse.Run({}, c.Set, {"DISPLAY", "WAYLAND_DISPLAY", "ZEPHSE_BACKEND"}), 1);
    EXPECT_NE(zephse.Stderr.find(c.Says), std::string::npos) << zephse.Stderr;
  }
}

// The about box links to a licence and a change history of the current language beside the
// program; the build puts them there.
TEST(Program, TheLicenceAndHistoryOfEachLanguageLieBesideIt) {
  const std::string folder = std::string(ZEPHSE_PROGRAM).substr(0, std::string(ZEPHSE_PROGRAM).rfind('/') + 1);
  for (const char* name : {"History-en.txt", "History-ru.txt", "License-en.rtf", "License-ru.rtf"}) {
    std::ifstream file(folder + name, std::ios::binary);
    ASSERT_TRUE(file) << name;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ZEPH Skin Editor"), std::string::npos) << name;
    if (std::string(name).ends_with(".rtf")) EXPECT_TRUE(text.starts_with("{\\rtf1")) << name;
  }
}

}  // namespace
