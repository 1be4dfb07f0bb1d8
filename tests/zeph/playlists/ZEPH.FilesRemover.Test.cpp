/*
 * Checks removal of files from disk inside a throwaway folder: the confirmation, the move to the
 * trash, the failure report, a playlist deleting its files, and the helper program run through a
 * launcher. The fixture points XDG_DATA_HOME into that folder, so a removed file can be looked up
 * under data/Trash/files, and replaces the static Report callback with one that collects texts.
 * Deletion runs as a task and its report arrives on the main thread, so a test waits for the
 * handle and serves main-thread calls before checking. Callbacks, environment and settings belong
 * to the whole process and have to be put back.
 */
#include "zeph/playlists/ZEPH.FilesRemover.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.SyncObjs.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"

namespace {

struct Remover : ::testing::Test {
  void SetUp() override {
    char pattern[] = "/tmp/zeph-remover-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    std::filesystem::create_directories(Folder + "/data");
    // An unset variable and an empty one are both kept as "", and TearDown unsets the variable in
    // either case.
    OldDataHome = getenv("XDG_DATA_HOME") != nullptr ? getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", (Folder + "/data").c_str(), 1);
    SavedAsk = TZEPHFilesRemoverTool::Ask;
    SavedReport = TZEPHFilesRemoverTool::Report;
    // The lambda captures this fixture, so TearDown has to put the saved callback back before the
    // fixture is destroyed.
    TZEPHFilesRemoverTool::Report = [this](const String&, const String& Text) { Reports.push_back(Text); };
  }
  void TearDown() override {
    TZEPHFilesRemoverTool::Ask = SavedAsk;
    TZEPHFilesRemoverTool::Report = SavedReport;
    if (OldDataHome.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", OldDataHome.c_str(), 1);
    std::filesystem::remove_all(Folder);
  }
  String Write(const std::string& Name) const {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its path is handed out.
    std::ofstream(Folder + "/" + Name) << "x";
    return UTF8ToString(Folder + "/" + Name);
  }
  bool InTrash(const std::string& Name) const { return std::filesystem::exists(Folder + "/data/Trash/files/" + Name); }
  // Waits for the task, then runs the queued report.
  void Finish(TObjHandle Handle) {
    TaskDispatcher()->WaitFor(Handle);
    TEvent never;
    // Nothing sets the event, so the wait serves only to run main-thread calls, for at most 20
    // rounds of 5 ms, about 100 ms.
    for (int i = 0; i < 20; ++i) WaitForMainThreadServing({&never}, false, 5);
    TZCLMainThread::CheckSynchronize();
  }
  std::string Folder;
  std::string OldDataHome;
  // Besides being restored later, the saved callbacks let the last test reach the program's own
  // boxes.
  TZEPHFilesRemoverTool::TAskProc SavedAsk;
  TZEPHFilesRemoverTool::TReportProc SavedReport;
  std::vector<String> Reports;
};

}  // namespace

TEST_F(Remover, ConfirmationListsTheFirstThreeAndTheLast) {
  std::unique_ptr<TZCLStringList> files(Create<TZCLStringList>());
  for (const char16_t* n : {u"/a.mp3", u"/b.mp3", u"/c.mp3", u"/d.mp3"}) files->Add(n);
  // With four names the last directly follows the first three, so no gap is shown. With five, the
  // fourth gives way to "..." and the last keeps its real number, 5.
  const String four = TZEPHFilesRemoverTool::ConfirmationText(files.get());
  EXPECT_NE(four.find(u"\r\n\r\n1. /a.mp3\r\n2. /b.mp3\r\n3. /c.mp3\r\n4. /d.mp3"), String::npos);
  files->Add(u"/e.mp3");
  const String five = TZEPHFilesRemoverTool::ConfirmationText(files.get());
  EXPECT_NE(five.find(u"3. /c.mp3\r\n...\r\n5. /e.mp3"), String::npos);
  EXPECT_EQ(five.find(u"4. "), String::npos);

  String asked;
  // Starts as a non-null pointer, so finding nullptr afterwards proves that the callback ran and
  // was handed no owner.
  void* owner = &asked;
  TZEPHFilesRemoverTool::Ask = [&](void* Owner, const String& Caption, const String& Text) {
    asked = Caption;
    owner = Owner;
    return false;
  };
  EXPECT_FALSE(TZEPHFilesRemoverTool::Confirm(files.get()));
  EXPECT_EQ(asked, u"ZEPH");
  EXPECT_EQ(owner, nullptr);
  // The box belongs to the window the caller names.
  int window = 0;
  EXPECT_FALSE(TZEPHFilesRemoverTool::Confirm(files.get(), &window));
  EXPECT_EQ(owner, &window);
  files->Clear();
  // Emptied first, so a text that is still empty shows that an empty list is refused without
  // asking.
  asked.clear();
  EXPECT_FALSE(TZEPHFilesRemoverTool::Confirm(files.get()));
  EXPECT_EQ(asked, u"");
}

TEST_F(Remover, FilesGoToTheTrashAndVirtualNamesDeleteNothing) {
  std::unique_ptr<TZCLStringList> files(Create<TZCLStringList>());
  files->Add(Write("a.mp3"));
  files->Add(Write("b.mp3"));
  Finish(TZEPHFilesRemoverTool::DeleteEx(files.get(), zfrReportFailures));
  EXPECT_TRUE(InTrash("a.mp3"));
  EXPECT_TRUE(InTrash("b.mp3"));
  EXPECT_TRUE(Reports.empty());

  const String container = Write("album.cue");
  files->Clear();
  // A virtual name is the container's path plus ":" and a track name. Deleting it must neither
  // touch the container nor count as a failure.
  files->Add(container + u":Track 01");
  Finish(TZEPHFilesRemoverTool::DeleteEx(files.get(), zfrReportFailures));
  EXPECT_TRUE(std::filesystem::exists(Folder + "/album.cue"));
  EXPECT_TRUE(Reports.empty());
}

TEST_F(Remover, RemainingFilesAreReportedOnlyWhenAsked) {
  // A trash that cannot be made (its place is a plain file) keeps every file where it is.
  std::ofstream(Folder + "/blocked") << "x";
  // TearDown goes back to the value saved in SetUp, so this second change needs no undoing here.
  setenv("XDG_DATA_HOME", (Folder + "/blocked").c_str(), 1);
  std::unique_ptr<TZCLStringList> files(Create<TZCLStringList>());
  files->Add(Write("x.mp3"));
  Finish(TZEPHFilesRemoverTool::DeleteEx(files.get(), 0));
  ASSERT_TRUE(std::filesystem::exists(Folder + "/x.mp3"));
  EXPECT_TRUE(Reports.empty());
  // The first attempt left the file in place, so the same list fails again, and only the flag
  // makes the difference.
  Finish(TZEPHFilesRemoverTool::DeleteEx(files.get(), zfrReportFailures));
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find(UTF8ToString(Folder + "/x.mp3")), String::npos);
  EXPECT_TRUE(std::filesystem::exists(Folder + "/x.mp3"));
}

TEST_F(Remover, PlaylistDeletionWithFilesAsksFirst) {
  PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
  TZEPHPlaylistStorage playlist;
  playlist.AddEntry(Write("p.mp3"));
  // Captured by reference, so one callback first refuses, which keeps both entry and file, and
  // then agrees.
  bool answer = false;
  TZEPHFilesRemoverTool::Ask = [&](void*, const String&, const String&) { return answer; };
  playlist.DeleteEntry(playlist.GetItems()->Get(0), true);
  EXPECT_EQ(playlist.GetItems()->GetCount(), 1);
  EXPECT_TRUE(std::filesystem::exists(Folder + "/p.mp3"));
  answer = true;
  playlist.DeleteEntry(playlist.GetItems()->Get(0), true);
  EXPECT_EQ(playlist.GetItems()->GetCount(), 0);
  TEvent never;
  // DeleteEntry gives no handle to wait for, so the trash is polled for up to 200 rounds of 5 ms,
  // about a second.
  for (int i = 0; i < 200 && !InTrash("p.mp3"); ++i) WaitForMainThreadServing({&never}, false, 5);
  EXPECT_TRUE(InTrash("p.mp3"));
  // The fixture does not restore playlist settings, so the test has to do it.
  PlaylistCommonSettings()->SetOption(zpoAllowUndo, true);
}

// The helper beside the program really runs, with the command text as its arguments, through the
// launcher that asks for the rights (a stand-in here), and its exit code is the answer.
TEST_F(Remover, TheElevatorRunsTheHelperAndWaitsForItsExitCode) {
  detail::CoreSetProgramFolder(UTF8ToString(Folder));
  const String savedLauncher = TZEPHElevator::Launcher;
  // The guard runs on every way out of the test, an early return or an exception included.
  TScopeGuard restore([&] {
    detail::CoreSetProgramFolder(String());
    TZEPHElevator::Launcher = savedLauncher;
  });
  const std::string launcher = Folder + "/launcher", helper = Folder + "/Elevator";
  // exec replaces the launcher's shell with the helper, so the helper's exit code is what the
  // caller receives.
  std::ofstream(launcher) << "#!/bin/sh\necho launched >> \"" << Folder << "/log\"\nexec \"$@\"\n";
  TZEPHElevator::Launcher = UTF8ToString(launcher);
  EXPECT_EQ(TZEPHElevator::GetFileName(), UTF8ToString(helper));
  // Missing, then not executable: the start fails.
  EXPECT_THROW(TZEPHElevator::Execute(u"assoc"), EOSError);
  // The bracket test is the last command, so its status is the script's exit code: 0 when the
  // first argument is "assoc", otherwise 1.
  std::ofstream(helper) << "#!/bin/sh\necho \"$@\" >> \"" << Folder << "/log\"\n[ \"$1\" = assoc ]\n";
  EXPECT_THROW(TZEPHElevator::Execute(u"assoc"), EOSError);
  std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
  std::filesystem::permissions(helper, std::filesystem::perms::owner_all);

  // The quotes only group the words while the command is split, so the log shows the line without
  // them.
  EXPECT_TRUE(TZEPHElevator::Execute(u"assoc \"a b\""));
  EXPECT_FALSE(TZEPHElevator::Execute(u"other"));
  // Root needs no launcher.
  const std::string through = geteuid() == 0 ? "" : "launched\n";
  std::ifstream log(Folder + "/log");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), through + "assoc a b\n" + through + "other\n");
  EXPECT_THROW(TZEPHElevator::Execute(u""), EInvalidOperation);
}

TEST_F(Remover, TheUserAnswersAQuestionBoxAndSeesAnErrorBox) {
  // The program's own boxes: OK/Cancel with the question icon, then the error icon for what
  // could not be deleted.
  std::unique_ptr<TZCLStringList> files(Create<TZCLStringList>());
  files->Add(u"/a.mp3");
  TZEPHFilesRemoverTool::Ask = SavedAsk;
  for (const auto& [key, answer] : {std::pair<WORD, bool>{VK_RETURN, true}, {VK_ESCAPE, false}}) {
    Headless::ClearBeeps();
    // The key is pressed ahead of the call, because Confirm returns only once the box has been
    // answered.
    Headless::KeyPress(key);
    EXPECT_EQ(TZEPHFilesRemoverTool::Confirm(files.get()), answer) << key;
    EXPECT_EQ(Headless::Beeps(), std::vector<UINT>{0x20}) << key;
  }
  Headless::ClearBeeps();
  Headless::KeyPress(VK_RETURN);
  // Called through the saved pointer, since Report itself holds the fixture's collector during the
  // test.
  SavedReport(u"Deleting files", u"These files could not be deleted:\r\n/a.mp3\r\n");
  EXPECT_EQ(Headless::Beeps(), std::vector<UINT>{0x10});
}
