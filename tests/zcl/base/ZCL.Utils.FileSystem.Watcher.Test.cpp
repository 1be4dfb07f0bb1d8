/*
 * Tests the folder watcher with real files and the drive manager with made-up drives. A file
 * change arrives on a monitor thread, whose Changed call waits for the main thread; the event
 * follows after two quiet seconds on the virtual clock. The tests therefore alternate between
 * serving the main thread through PumpUntil and moving the clock with Headless::Advance. Watcher
 * tasks and drives are registered in static classes, so tests have to take out again what they put
 * in.
 */
#include "zcl/base/ZCL.Utils.FileSystem.Watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "os/OS.FileNotify.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Strings.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"

namespace fs = std::filesystem;

namespace {

using TTaskPtr = IPtr<IZCLFileSystemWatcherTask>;

struct Counter {
  int Count = 0;
  void OnChange(IZCLFileSystemWatcherTask*) { ++Count; }
  TZCLFileSystemWatcherEvent Event() { return TZCLFileSystemWatcherEvent(this, &Counter::OnChange); }
};

// Serves the main thread's calls and, with Step, moves the virtual clock until Done answers true
// or five seconds of real time passed (file notifications arrive on their own threads).
template <class F>
bool PumpUntil(F Done, UInt64 Step = 0) {
  // Nothing signals this event; it only gives the wait below something to wait on, so that calls
  // from other threads are served meanwhile.
  TSimpleEvent never;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Done()) {
    // The limit is on real time because the virtual clock stands still when Step is 0 and runs far
    // ahead of real time otherwise.
    if (std::chrono::steady_clock::now() > deadline) return false;
    Headless::RunUntilIdle();
    // With a step of 100, the two quiet seconds pass in about 20 rounds once the change has been
    // reported.
    if (Step) Headless::Advance(Step);
    WaitForMainThreadServing({&never}, false, 5);
  }
  return true;
}

// Reports a change the way a monitor thread does: from another thread, waiting for the main one.
void ChangeFromWorker(const TTaskPtr& Task) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    Task->Changed();
    done = true;
  });
  // Pumping has to come before join: Changed returns only after the main thread has served it, and
  // a main thread blocked in join would serve nothing.
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
}

String Str(const fs::path& Path) { return UTF8ToString(Path.string()); }

void WriteFile(const fs::path& Path, const std::string& Text) {
  // Append mode creates a missing file and makes a second write add to the first, so the file
  // grows instead of being replaced.
  std::ofstream out(Path, std::ios::binary | std::ios::app);
  out << Text;
}

class ZclFileSystemWatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so tests of this fixture do not see each other's
    // files.
    FDir = fs::path(TempDir()) / ("watcher-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override {
    // Tasks go before the folder does, so that deleting it is not reported to them. An entry may
    // already be empty here, when a test has removed its task through the reference Watch
    // returned.
    for (TTaskPtr& task : FTasks) TZCLFileSystemWatcher::Remove(task);
    Headless::RunUntilIdle();
    fs::remove_all(FDir);
  }
  // The list of folders still belongs to this method, which frees it once AddTask has returned.
  // The result refers to an element of FTasks and holds only until the next task is pushed, so a
  // test that adds more tasks should copy it.
  TTaskPtr& Watch(const std::vector<fs::path>& Folders, Counter& Counter, bool Recursive = false) {
    auto* paths = Create<TZCLSearchPaths>();
    for (const auto& folder : Folders) paths->Add(Str(folder), Recursive);
    FTasks.push_back(TZCLFileSystemWatcher::AddTask(paths, Counter.Event(), zcfwContent | zcfwNames));
    Free(paths);
    return FTasks.back();
  }

  fs::path FDir;
  std::vector<TTaskPtr> FTasks;
};

}  // namespace

TEST_F(ZclFileSystemWatcher, ChangesSettleIntoOneEventTwoSecondsAfterTheLast) {
  Counter counter;
  TTaskPtr task = Watch({FDir}, counter);
  // The changes come at 0, 500 and 1000 on the virtual clock, and each restarts the wait of 2000.
  // The event is thus due at 3000: the first check is at 2990, the second at 3010.
  for (int i = 0; i < 3; ++i) {
    ChangeFromWorker(task);
    if (i < 2) Headless::Advance(500);
  }
  Headless::Advance(1990);
  EXPECT_EQ(counter.Count, 0);
  Headless::Advance(20);
  EXPECT_EQ(counter.Count, 1);
  Headless::Advance(5000);
  EXPECT_EQ(counter.Count, 1);

  // A change seen while the task is locked is dropped, not postponed.
  task->Lock();
  ChangeFromWorker(task);
  task->Unlock();
  // Waiting past the two seconds tells a dropped change from one that was merely delayed by the
  // lock.
  Headless::Advance(3000);
  EXPECT_EQ(counter.Count, 1);
}

TEST_F(ZclFileSystemWatcher, TaskMayRemoveItselfInItsEvent) {
  struct SelfRemover {
    TTaskPtr Task;
    int Count = 0;
    void OnChange(IZCLFileSystemWatcherTask*) {
      ++Count;
      TZCLFileSystemWatcher::Remove(Task);  // drops the last reference but the event's own
    }
  } remover;
  auto* paths = Create<TZCLSearchPaths>();
  paths->Add(Str(FDir), false);
  // This task is kept out of FTasks on purpose: another reference there would keep it alive, and
  // the event would no longer run on a task that has lost its last outside owner.
  remover.Task = TZCLFileSystemWatcher::AddTask(paths, {&remover, &SelfRemover::OnChange}, zcfwContent);
  Free(paths);
  ChangeFromWorker(remover.Task);
  Headless::Advance(2000);
  EXPECT_EQ(remover.Count, 1);
  // Remove empties the reference it is given, so this shows that the removal inside the event went
  // through.
  EXPECT_FALSE(remover.Task);
  Headless::Advance(3000);
  EXPECT_EQ(remover.Count, 1);
}

TEST_F(ZclFileSystemWatcher, LockCountSurvivesConcurrentLocking) {
  Counter counter;
  TTaskPtr task = Watch({FDir}, counter);
  std::vector<std::thread> threads;
  // Four threads make 20000 balanced pairs each. If an increment or decrement were lost between
  // threads, the final count would differ from 0.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        task->Lock();
        task->Unlock();
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(dynamic_cast<TZCLFileSystemWatcherCustomTask*>(task.get())->GetLockCount(), 0);
}

TEST_F(ZclFileSystemWatcher, FileTaskIgnoresOtherFilesOfItsFolder) {
  const fs::path file = FDir / "list.m3u";
  WriteFile(file, "one\n");
  Counter fileCounter, folderCounter;
  FTasks.push_back(TZCLFileSystemWatcher::AddFileTask(Str(file), fileCounter.Event()));
  // The folder task acts as a witness: once its counter rises, the write to other.txt has been
  // noticed, so a zero in the file task's counter is not just a late notification.
  Watch({FDir}, folderCounter);

  WriteFile(FDir / "other.txt", "x");
  ASSERT_TRUE(PumpUntil([&] { return folderCounter.Count > 0; }, 100));
  // This gives an event still waiting out its two seconds the time to show up before the zero is
  // checked.
  Headless::Advance(3000);
  EXPECT_EQ(fileCounter.Count, 0);

  WriteFile(file, "two\n");
  ASSERT_TRUE(PumpUntil([&] { return fileCounter.Count > 0; }, 100));
  EXPECT_EQ(fileCounter.Count, 1);
}

// ":" and "\\" are characters of Linux names: a file task watches the folder its file is in.
TEST_F(ZclFileSystemWatcher, FileTaskOfANameWithAColonOrABackslashSeesItsChanges) {
  const char* const names[] = {"12:30 mix.m3u", "a\\b.m3u"};
  Counter counters[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path file = FDir / names[i];
    WriteFile(file, "one\n");
    FTasks.push_back(TZCLFileSystemWatcher::AddFileTask(Str(file), counters[i].Event()));
    // The first write came before the task existed, so this one is the change it has to notice.
    WriteFile(file, "two\n");
    EXPECT_TRUE(PumpUntil([&] { return counters[i].Count > 0; }, 100)) << names[i];
  }
}

TEST_F(ZclFileSystemWatcher, ChangeInThe65thFolderReachesItsTask) {
  std::vector<fs::path> first;
  for (int i = 0; i < 64; ++i) {
    first.push_back(FDir / ("f" + std::to_string(i)));
    fs::create_directories(first.back());
  }
  const fs::path last = FDir / "f64";
  fs::create_directories(last);
  Counter firstCounter, lastCounter;
  Watch(first, firstCounter);
  Watch({last}, lastCounter);
  // The 64 folders of the first task and the single one of the second make 65 handles, spread over
  // two monitors.
  EXPECT_EQ(TZCLFileSystemWatcher::GetMonitorCount(), 2);
  EXPECT_EQ(TZCLFileSystemWatcher::GetHandleCount(), 65);

  WriteFile(last / "new.txt", "x");
  ASSERT_TRUE(PumpUntil([&] { return lastCounter.Count > 0; }, 100));
  // The first task must stay silent even after its settling time, so a change on the second
  // monitor is not credited to a folder of the first.
  Headless::Advance(3000);
  EXPECT_EQ(firstCounter.Count, 0);
}

TEST_F(ZclFileSystemWatcher, MissingFolderIsRegisteredWithoutMonitorAndRemoveClearsReferences) {
  Counter counter;
  // Taken by reference, so that Remove empties the entry in FTasks itself; the copy made below
  // still holds the task for the second Remove.
  TTaskPtr& task = Watch({FDir / "missing"}, counter);
  EXPECT_TRUE(task);
  EXPECT_EQ(TZCLFileSystemWatcher::GetMonitorCount(), 0);

  TTaskPtr copy = task;
  TZCLFileSystemWatcher::Remove(task);
  EXPECT_FALSE(task);
  TZCLFileSystemWatcher::Remove(copy);  // no longer registered: only the reference goes
  EXPECT_FALSE(copy);
}

namespace {
// Tells when its monitor thread is inside Changed (then waiting for the main thread).
class TBusyTask : public TZCLFileSystemWatcherTask {
 public:
  using TZCLFileSystemWatcherTask::TZCLFileSystemWatcherTask;
  // Left turns true only when the inherited call returns, that is, after the main thread has
  // served it. Between Entered and Left the monitor thread is known to be held up.
  void Changed() override {
    Entered.Signal();
    TZCLFileSystemWatcherTask::Changed();
    Left = true;
  }
  TZCLEvent Entered;
  std::atomic<bool> Left{false};
};
}  // namespace

TEST_F(ZclFileSystemWatcher, RemovingATaskWhileItsMonitorIsBusyDoesNotDeadlock) {
  Counter counter;
  auto* paths = Create<TZCLSearchPaths>();
  paths->Add(Str(FDir), false);
  // Created by hand because AddTask has no way to make this subclass; Add then registers it. The
  // raw pointer stays usable after the removal because keep still holds a reference.
  auto* busy = Create<TBusyTask>(paths, counter.Event(), zcfwContent | zcfwNames);
  Free(paths);
  TTaskPtr task(busy);
  TTaskPtr keep(task);  // the test looks at the task after its removal
  TZCLFileSystemWatcher::Add(task);

  WriteFile(FDir / "new.txt", "x");
  // The main thread serves nothing here, so the monitor stays inside Changed.
  ASSERT_TRUE(busy->Entered.WaitForNoSynchronize(5000));

  TZCLEvent removed;
  // Removal runs on its own thread so the test can give up after a time limit. If Remove waited
  // for the monitor, which in turn waits for the main thread, neither would ever finish.
  std::thread remover([&] {
    TZCLFileSystemWatcher::Remove(task);
    removed.Signal();
  });
  const bool finished = removed.WaitForNoSynchronize(5000);
  if (!finished) PumpUntil([] { return false; });  // frees the remover before failing
  remover.join();
  ASSERT_TRUE(finished);
  EXPECT_FALSE(task);

  // The monitor's pending call runs; the removed task raises no event.
  ASSERT_TRUE(PumpUntil([&] { return busy->Left.load(); }));
  Headless::Advance(3000);
  EXPECT_EQ(counter.Count, 0);
  // The count is read only after Left, since the monitor could not end while its call was pending.
  EXPECT_EQ(TZCLFileSystemWatcher::GetMonitorCount(), 0);
}

// ---- drives ------------------------------------------------------------------------------------

TEST(ZclDriveManager, NormalizeRootKeepsTheRootOfAPath) {
  // A bare letter is completed to a root, a longer path is cut back to it, and the empty string
  // stays empty.
  const std::pair<String, String> cases[] = {{u"C", u"C:\\"},         {u"C:", u"C:\\"}, {u"C:\\", u"C:\\"},
                                             {u"C:\\Music", u"C:\\"}, {u"", u""},       {u"/", u"/"}};
  for (const auto& [path, root] : cases) EXPECT_EQ(TZCLDriveManager::NormalizeRoot(path), root) << StringToUTF8(path);
  TVolumeInfo volume;
  ASSERT_TRUE(GetVolumeInfo(UTF8ToString(TempDir()), volume));
  EXPECT_EQ(TZCLDriveManager::NormalizeRoot(UTF8ToString(TempDir())), volume.Root);
}

TEST(ZclDriveManager, DisplayNameFallsBackToAutorunLabelDefaultAndDrive) {
  const fs::path root = fs::path(TempDir()) / "drive-root";
  fs::remove_all(root);
  fs::create_directories(root);
  TZCLDriveInfo info;
  info.Root = Str(root) + u"/";  // a folder, not a mount point: the system has no label for it
  EXPECT_EQ(info.GetDisplayName(), u"Drive (" + info.Root + u")");
  // GetDisplayName keeps its answer in this field, so it has to be cleared before another default
  // or a new autorun.inf can have an effect.
  info.DisplayName.clear();
  EXPECT_EQ(info.GetDisplayName(u"Data"), u"Data (" + info.Root + u")");

  WriteFile(root / "autorun.inf", "[autorun]\r\nopen=setup.exe\r\nlabel=Music\r\n");
  info.DisplayName.clear();
  EXPECT_EQ(info.GetVolumeLabel(), u"Music");
  EXPECT_EQ(info.GetDisplayName(u"Data"), u"Music (" + info.Root + u")");
  EXPECT_EQ(info.GetDisplayName(u"Other"), u"Music (" + info.Root + u")");  // cached
  fs::remove_all(root);
}

namespace {
struct DriveLog {
  std::vector<std::pair<std::string, bool>> Calls;
  std::string Name;
  // Both logs can share one list here, which records the order of calls across them; Calls alone
  // shows only what each one received.
  std::vector<std::string>* Order = nullptr;
  void OnDrive(const TZCLDriveInfo& Info, bool Mounted) {
    Calls.emplace_back(StringToUTF8(Info.Root), Mounted);
    if (Order) Order->push_back(Name);
  }
  TZCLDriveManager::TCallback Callback() { return TZCLDriveManager::TCallback(this, &DriveLog::OnDrive); }
};

// Roots are compared exactly, which lets the case test below tell "/zz-test-media/DATA/" from
// "/zz-test-media/data/".
bool Listed(const String& Root) {
  for (const auto& drive : TZCLDriveManager::GetDrives())
    if (drive.Root == Root) return true;
  return false;
}
}  // namespace

TEST(ZclDriveManager, MountAndRemovalReachCallbacksLastRegisteredFirst) {
  std::vector<std::string> order;
  DriveLog first{{}, "first", &order}, second{{}, "second", &order};
  TZCLDriveManager::AddCallback(first.Callback());
  TZCLDriveManager::AddCallback(second.Callback());

  TZCLDriveInfo info;
  info.Root = u"/zz-test-media/";
  TZCLDriveManager::Changed(info.Root, true, &info);
  EXPECT_TRUE(Listed(info.Root));
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
  ASSERT_EQ(first.Calls.size(), 1u);
  EXPECT_EQ(first.Calls[0], (std::pair<std::string, bool>{"/zz-test-media/", true}));

  const auto drives = TZCLDriveManager::GetDrives();
  for (size_t i = 1; i < drives.size(); ++i) EXPECT_LE(AnsiCompareText(drives[i - 1].Root, drives[i].Root), 0);
  // A path below a mount point finds the drive it lies on, not only the root itself.
  EXPECT_EQ(TZCLDriveManager::GetInfo(u"/zz-test-media/Music").Root, info.Root);

  // The callback passed in is built anew, so it is matched by its object and method. From here on
  // second stays at one call while first reaches two.
  TZCLDriveManager::RemoveCallback(second.Callback());
  TZCLDriveManager::Changed(info.Root, false, nullptr);
  EXPECT_FALSE(Listed(info.Root));
  ASSERT_EQ(first.Calls.size(), 2u);
  EXPECT_EQ(first.Calls[1], (std::pair<std::string, bool>{"/zz-test-media/", false}));
  EXPECT_EQ(second.Calls.size(), 1u);
  TZCLDriveManager::RemoveCallback(first.Callback());
}

TEST(ZclDriveManager, MountPointsDifferingInCaseAreTwoDrives) {
  // Two volumes mounted at folders whose names differ only in case: each keeps its own record.
  TZCLDriveInfo upper, lower;
  upper.Root = u"/zz-test-media/DATA/";
  upper.DisplayName = u"Upper";
  lower.Root = u"/zz-test-media/data/";
  lower.DisplayName = u"Lower";
  // Both are mounted before either is looked up; if case were ignored, the second record would
  // replace the first and "Upper" would be lost.
  TZCLDriveManager::Changed(upper.Root, true, &upper);
  TZCLDriveManager::Changed(lower.Root, true, &lower);
  EXPECT_TRUE(Listed(upper.Root));
  EXPECT_TRUE(Listed(lower.Root));
  EXPECT_EQ(TZCLDriveManager::GetInfo(u"/zz-test-media/DATA/Music").DisplayName, u"Upper");
  EXPECT_EQ(TZCLDriveManager::GetInfo(u"/zz-test-media/data/Music").DisplayName, u"Lower");

  // Removing one must leave the other listed, so removal has to respect case as well.
  TZCLDriveManager::Changed(lower.Root, false, nullptr);
  EXPECT_TRUE(Listed(upper.Root));
  EXPECT_FALSE(Listed(lower.Root));
  TZCLDriveManager::Changed(upper.Root, false, nullptr);
  EXPECT_FALSE(Listed(upper.Root));

  // A drive letter names the same drive in either case.
  TZCLDriveInfo letter;
  letter.Root = u"Q:\\";
  TZCLDriveManager::Changed(letter.Root, true, &letter);
  TZCLDriveManager::Changed(u"q:\\", false, nullptr);
  EXPECT_FALSE(Listed(letter.Root));
}
