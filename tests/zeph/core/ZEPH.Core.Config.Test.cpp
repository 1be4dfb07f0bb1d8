/*
 * Starts and stops the core in throwaway program folders and checks what it leaves behind: paths,
 * the global ZEPH.ini beside the program, the configuration file in the profile, the language
 * choice, the log, restarts and the instance mark. A test prepares files and environment variables
 * first and then calls RestartCore, because the core reads them while starting. Writes to the
 * configuration reach the disk when the core stops, so a second restart shows what was really
 * stored. The fixture puts back the environment and the shell launcher and leaves a core running
 * in a new folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "os/OS.Environment.h"
#include "os/OS.Files.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.SimpleIPC.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/core/ZEPH.Core.TestUtil.h"
#include "zeph/core/ZEPH.Core.h"

namespace {
String ReadText(const String& FileName) {
  std::ifstream in(StringToUTF8(FileName), std::ios::binary);
  return UTF8ToString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Opens an INI file as the program does and writes it back when it goes.
struct TIni {
  explicit TIni(const String& FileName) : Ini(Create<TZCLIniFile>(FileName)) {}
  ~TIni() {
    // Changes stay in memory until UpdateFile, so it has to come before the object is freed.
    Ini->UpdateFile();
    Free(Ini);
  }
  TZCLIniFile* operator->() const { return Ini; }
  TZCLIniFile* Ini;
};

void WriteGlobal(const String& Program, StringView Key, const String& Value) {
  // The temporary lives to the end of this statement, so the file is on disk when the function
  // returns and a following RestartCore reads the new value.
  TIni(Program + u"ZEPH.ini")->WriteString(u"System", String(Key), Value);
}

void Touch(const String& FileName) { std::ofstream(StringToUTF8(FileName)) << "[File]\n"; }

// Each test starts the core afresh in a program folder of its own and leaves a running core.
class ZephCoreConfig : public ::testing::Test {
 protected:
  // Makes just the folder; the core isn't started here, so that a test can first fill the folder
  // with settings and language files.
  void SetUp() override { FProgram = NewTestFolder("program"); }
  // The variable and the launcher are restored before the restart, so the core left for the next
  // test starts under normal conditions.
  void TearDown() override {
    SetEnvironmentVariable(u"XDG_CONFIG_HOME", FSavedConfigHome);
    detail::SetShellLauncher(nullptr);
    RestartCore(NewTestFolder("program"));
  }
  String FProgram;
  // Read when the fixture is built, before a test body can change the variable.
  String FSavedConfigHome = GetEnvironmentVariable(u"XDG_CONFIG_HOME");
};
}  // namespace

TEST_F(ZephCoreConfig, FreshStartBesideTheProgramWithTheEditorsFolders) {
  RestartCore(FProgram);
  const String profile = FProgram + u"Profile/";
  EXPECT_EQ(CoreConfigGetPath(0), profile);
  // Kinds without a folder of their own give the profile folder rather than an error.
  for (Integer kind : {7, 8, 100}) EXPECT_EQ(CoreConfigGetPath(kind), profile);
  EXPECT_EQ(CoreConfigGetPath(ZEPH_PATH_LANGS), FProgram + u"Langs/");
  EXPECT_EQ(CoreConfigGetPath(ZEPH_PATH_PLAYLISTS), profile + u"PLS/");
  for (const char16_t* made : {u"Profile", u"Langs", u"Help"}) EXPECT_TRUE(DirectoryExists(FProgram + made));
  // Asking for a path doesn't create it: the playlist folder was requested above and still doesn't
  // exist.
  for (const char16_t* absent : {u"Profile/PLS", u"Profile/Skins", u"Plugins"})
    EXPECT_FALSE(DirectoryExists(FProgram + absent));

  String id;
  {
    // Kept in a block of its own, so that this copy of the file is closed before the core restarts
    // and uses it.
    TIni global(FProgram + u"ZEPH.ini");
    EXPECT_EQ(global->ReadInteger(u"System", u"Build", 0), 1430);
    EXPECT_EQ(global->ReadInteger(u"System", u"Version", 0), 5400);
    id = global->ReadString(u"System", u"ID", u"");
  }
  EXPECT_EQ(id.size(), 38u);

  // The configuration file is named by the executable and written when the core stops.
  EXPECT_EQ(CoreConfigGetIniFile()->GetFileName(), profile + CoreExecutableBaseName() + u".ini");
  CoreConfigGetIniFile()->WriteString(u"SkinEditor", u"Zoom", u"150");
  // No explicit save comes before this: stopping the core writes the zoom value, and the new start
  // reads it back.
  RestartCore(FProgram);
  EXPECT_EQ(CoreConfigGetIniFile()->ReadString(u"SkinEditor", u"Zoom", u""), u"150");
  // The ID is made on the first start and kept, so a second start in the same folder finds the
  // same one.
  EXPECT_EQ(TIni(FProgram + u"ZEPH.ini")->ReadString(u"System", u"ID", u""), id);
}

TEST_F(ZephCoreConfig, UserModePutsTheProfileInTheRoamingFolder) {
  const String roaming = NewTestFolder("roaming");
  // Both the variable and the UserMode setting must be in place before the restart, as the
  // profile's location is settled during it.
  SetEnvironmentVariable(u"XDG_CONFIG_HOME", roaming);
  WriteGlobal(FProgram, u"UserMode", u"1");
  RestartCore(FProgram);
  EXPECT_TRUE(CoreIsUserMode());
  EXPECT_EQ(CoreConfigGetPath(0), roaming + u"ZEPH/");
  EXPECT_TRUE(DirectoryExists(roaming + u"ZEPH"));
}

TEST_F(ZephCoreConfig, PathsRaiseBeforeStartUp) {
  // From here on no core runs, so both the plain functions and the plug-in interface have to
  // raise. TearDown starts a core again.
  CoreFinalize();
  EXPECT_THROW(CoreConfigGetPath(0), Exception);
  EXPECT_THROW(CoreConfigGetIniFile(), Exception);
  IPtr<IZEPHString> path;
  EXPECT_THROW(TZEPHCore::Instance()->GetPath(0, path), Exception);
}

TEST_F(ZephCoreConfig, LanguageFileFallsBackStepByStep) {
  ForceDirectories(FProgram + u"Langs");
  Touch(FProgram + u"Langs/English.lng");
  Touch(FProgram + u"Langs/Deutsch.lng");
  WriteGlobal(FProgram, u"DefaultLang", u"Deutsch.lng");
  RestartCore(FProgram);
  EXPECT_EQ(LangFile()->GetShortFileName(), u"Deutsch.lng");
  // The chosen file is remembered in both places.
  EXPECT_EQ(CoreConfigGetIniFile()->ReadString(u"System", u"LangFile", u""), u"Deutsch.lng");

  // A remembered file that is gone falls back to DefaultLang, a missing DefaultLang to English.
  CoreConfigGetIniFile()->WriteString(u"System", u"LangFile", u"Gone.lng");
  RestartCore(FProgram);
  EXPECT_EQ(LangFile()->GetShortFileName(), u"Deutsch.lng");
  // The previous start stored Deutsch.lng again as the remembered file, so deleting it defeats
  // both the remembered and the default choice and leaves English.
  DeleteFile(FProgram + u"Langs/Deutsch.lng");
  RestartCore(FProgram);
  EXPECT_EQ(LangFile()->GetShortFileName(), u"English.lng");
}

TEST_F(ZephCoreConfig, GlobalSettingsAreWrittenOnlyWhenTheFileWouldChange) {
  namespace fs = std::filesystem;
  ForceDirectories(FProgram + u"Langs");
  Touch(FProgram + u"Langs/English.lng");
  RestartCore(FProgram);
  const fs::path global(StringToUTF8(FProgram + u"ZEPH.ini"));
  // Reads the raw bytes, because line endings count here and an INI object would hide them.
  auto bytes = [&] {
    std::ifstream in(global, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto write = [&](const std::string& Bytes) { std::ofstream(global, std::ios::binary) << Bytes; };
  const std::string saved = bytes();
  EXPECT_EQ(TIni(FProgram + u"ZEPH.ini")->ReadString(u"System", u"DefaultLang", u""), u"English.lng");

  // The same build, version and language: the file is left alone.
  const fs::file_time_type past = fs::last_write_time(global) - std::chrono::hours(1);
  // Moved an hour back, so that even a rewrite with identical content would show in the time
  // stamp.
  fs::last_write_time(global, past);
  RestartCore(FProgram);
  EXPECT_EQ(fs::last_write_time(global), past);
  EXPECT_EQ(bytes(), saved);

  // Another build's file, or the same values with bare line feeds: written as before.
  WriteGlobal(FProgram, u"Build", u"1");
  // The start replaces build 1 with its own number, and the result must match the first file byte
  // for byte.
  RestartCore(FProgram);
  EXPECT_EQ(bytes(), saved);
  std::string bare = saved;
  // The file holds two bytes per character, so a line break is 0D 00 0A 00. Erasing the first two
  // bytes of a match drops the carriage return and keeps the line feed. The length 4 is needed
  // because the pattern contains zero bytes, at which a plain literal would end.
  for (size_t at; (at = bare.find(std::string("\r\0\n\0", 4))) != std::string::npos;) bare.erase(at, 2);
  // Makes sure that line breaks were really found and changed; otherwise the last check would pass
  // without testing a thing.
  ASSERT_NE(bare, saved);
  write(bare);
  RestartCore(FProgram);
  EXPECT_EQ(bytes(), saved);
}

TEST_F(ZephCoreConfig, DebugLogKeepsItsFirstLines) {
  WriteGlobal(FProgram, u"Debug", u"1");
  RestartCore(FProgram);
  EXPECT_TRUE(CoreIsDebugMode());
  // Read while the core is still running, so the lines must already have reached the disk.
  const String log = ReadText(CoreLogFileName());
  EXPECT_NE(log.find(u"Initializing"), String::npos);
  EXPECT_NE(log.find(u"Initialized"), String::npos);
  // The log joins the two stored numbers: version 5400 appears as 5.40, followed by build 1430.
  EXPECT_NE(log.find(u"v5.40.1430"), String::npos);
}

TEST_F(ZephCoreConfig, ResetOfTheProfileWritesItThenTrashesItAndStartsAgain) {
  const String data = NewTestFolder("data");
  // Saved and restored within this test, since the fixture takes care of XDG_CONFIG_HOME only.
  const String savedData = GetEnvironmentVariable(u"XDG_DATA_HOME");
  SetEnvironmentVariable(u"XDG_DATA_HOME", data);
  String launched, parameters;
  // Records the launch instead of starting a second program, and reports success to the core.
  detail::SetShellLauncher([&](const String& FileName, const String& Params) {
    launched = FileName;
    parameters = Params;
    return true;
  });
  RestartCore(FProgram);
  CoreRestart(u"/SKIN_APPLY=x");
  RestartCore(FProgram);
  EXPECT_EQ(parameters, u"/SKIN_APPLY=x");
  EXPECT_FALSE(launched.empty());

  // Cleared so that the check below proves a second launch and doesn't see the first one's name.
  launched.clear();
  CoreResetAndRestart(true);
  // Stops the core without starting it again, because a new start would create the Profile folder
  // whose absence is checked next.
  CoreFinalize();
  EXPECT_FALSE(DirectoryExists(FProgram + u"Profile"));
  EXPECT_FALSE(launched.empty());
  // The profile is moved to the trash below XDG_DATA_HOME, which is why that variable points to a
  // test folder.
  EXPECT_TRUE(DirectoryExists(data + u"Trash/files"));
  SetEnvironmentVariable(u"XDG_DATA_HOME", savedData);
}

namespace {
// Records the configuration file a settings reset was given.
class TResetHook : public TInterfacedObject, public IZEPHCoreSettingsResetHook {
  ZCL_CLASS(TResetHook, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHCoreSettingsResetHook)
 public:
  // Keeps a copy of the name, as it is compared after the core, and with it the configuration, has
  // been shut down.
  void Reset(TZCLSyncSafeIniFile* Config) override { FileName = Config->GetFileName(); }
  String FileName;
};
}  // namespace

TEST_F(ZephCoreConfig, SettingsResetCallsTheHookWithTheConfigurationAndKeepsTheProfile) {
  detail::SetShellLauncher([](const String&, const String&) { return true; });
  RestartCore(FProgram);
  EXPECT_EQ(CoreGetHelpFileName(), FProgram + u"Help/ZEPH-en.chm");
  // Held by its concrete type as well, so the hook is still there to be read after the core's
  // reference is dropped.
  IPtr<TResetHook> hook(Create<TResetHook>());
  CoreSetSettingsResetHook(IPtr<IZEPHCoreSettingsResetHook>(hook.get()));
  CoreResetAndRestart(false);
  CoreFinalize();
  // Taken out before TearDown, so that later restarts don't reach this test's hook.
  CoreSetSettingsResetHook(nullptr);
  EXPECT_EQ(hook->FileName, FProgram + u"Profile/" + CoreExecutableBaseName() + u".ini");
  EXPECT_TRUE(DirectoryExists(FProgram + u"Profile"));
}

TEST_F(ZephCoreConfig, RunningCoreHoldsTheInstanceMarkForItsExecutable) {
  // Runs the child of the exit test as a fresh process and not as a bare fork, which would be
  // unreliable with other threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A name of this test's own, so that other test processes' cores do not hold it.
  const String base = u"AtomTest" + IntToStr(Integer(getpid()));
  // The mark is a fixed prefix followed by the executable's name in lower case, so the spelling
  // used here must match what the core builds.
  const String mark = u"TZEPHCoreAtom:" + LowerCase(base);
  detail::CoreSetExecutableBaseName(base);
  RestartCore(FProgram);
  {
    // A null handle means that the name is already taken, even within the same process.
    TZCLAppAtom second(mark);
    EXPECT_EQ(second.GetHandle(), nullptr);
  }
  // Another instance of the program sees the mark too.
  EXPECT_EXIT(
      {
        TZCLAppAtom other(mark);
        _exit(other.GetHandle() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  // Stopping the core gives the mark back, so the next attempt to take it gets a handle.
  CoreFinalize();
  {
    TZCLAppAtom after(mark);
    EXPECT_NE(after.GetHandle(), nullptr);
  }
  detail::CoreSetExecutableBaseName(u"");
}
