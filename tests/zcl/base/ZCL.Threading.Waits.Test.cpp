/*
 * Tests waiting and threads: event waits with a timeout, calls that workers hand to the main
 * thread while it waits, tick-count intervals, parallel runs over an item array, and the ending of
 * paused or unstarted threads. The main-thread cases depend on the wait itself running the
 * handed-over calls, as nothing else in the test would. The parallel cases report through atomic
 * globals that are reset before each measured run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "rtl/RTL.Exceptions.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/base/ZCL.Utils.Messaging.h"

TEST(ZclWaits, ZeroTimeoutAnswersAtOnceOnEveryThread) {
  TZCLEvent event;
  auto check = [&](std::vector<TWaitResult>& out) {
    out.push_back(WaitForSyncObject(event.GetHandle(), 0));
    event.Signal();
    out.push_back(WaitForSyncObject(event.GetHandle(), 0));
    // Leaves the event unsignaled, so the worker's run starts from the same state as the main
    // thread's and the same two answers are expected.
    event.Reset();
  };
  std::vector<TWaitResult> onMain, onWorker;
  check(onMain);
  std::thread([&] { check(onWorker); }).join();
  const std::vector<TWaitResult> expected{wrTimeout, wrSignaled};
  EXPECT_EQ(onMain, expected);
  EXPECT_EQ(onWorker, expected);
  EXPECT_EQ(WaitForSyncObject(nullptr, 0), wrError);
}

TEST(ZclWaits, MainThreadWaitServesAWorkersWaitedCall) {
  TZCLEvent done;
  bool ran = false;
  std::thread worker([&] {
    // The worker stays in RunProc until the main thread has run the call, and done is signaled
    // after that. The main thread's wait can therefore succeed only by serving the call.
    TZCLMainThread::RunProc([&] { ran = IsMainThread(); });
    done.Signal();
  });
  EXPECT_TRUE(done.WaitFor(10000));
  worker.join();
  EXPECT_TRUE(ran);
}

// A call a worker queues (and does not wait for) runs while the main thread waits: the wait
// serves the library's queue as well as the run-time's.
TEST(ZclWaits, MainThreadWaitServesAWorkersQueuedCall) {
  TZCLEvent done;
  bool ran = false;
  // The worker is joined before the wait starts, so the call is already queued and its thread gone
  // when the main thread begins to wait.
  std::thread([&] {
    TZCLMainThread::QueueProc([&] {
      ran = IsMainThread();
      done.Signal();
    });
  }).join();
  EXPECT_TRUE(done.WaitFor(10000));
  EXPECT_TRUE(ran);
}

TEST(ZclWaits, TimeIntervals) {
  // An interval of 0 or INFINITE never elapses, however late it is. The end is inclusive: from
  // 100, an interval of 50 is still running at 149 and has elapsed at 150.
  struct Case {
    Cardinal Start, Interval, Now;
    bool Elapsed;
  } cases[] = {
      {100, 0, 5000, false},          {100, INFINITE, 5000, false}, {100, 50, 149, false},
      {100, 50, 150, true},           {0xFFFFFFF0u, 31, 0x10, true}, {0xFFFFFFF0u, 32, 0x10, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsTimeIntervalElapsedAt(c.Start, c.Interval, c.Now), c.Elapsed) << c.Start << " " << c.Interval;

  // The start is put 1000 ms into the past, so the interval of 500 has elapsed without any
  // sleeping.
  Cardinal start = TThread::GetTickCount() - 1000;
  EXPECT_TRUE(IsTimeIntervalElapsedAndRestart(start, 500));
  EXPECT_FALSE(IsTimeIntervalElapsedAndRestart(start, 500000));
}

namespace {
std::atomic<int> GItemsRun{0};
std::atomic<bool> GRanOnCaller{false};
std::thread::id GCaller;
void CountItem(void* Item) {
  // Adds the item's value rather than 1, so the 64 items must give 2080 and a skipped item changes
  // the sum.
  GItemsRun += *static_cast<int*>(Item);
  if (std::this_thread::get_id() == GCaller) GRanOnCaller = true;
}
void ThrowOnSecond(void* Item) {
  // Throws before the count is raised, so 64 items leave 63: the error of one item must not stop
  // the others.
  if (*static_cast<int*>(Item) == 2) throw EConvertError(u"item 2");
  ++GItemsRun;
}
}  // namespace

TEST(ZclParallelOperation, RunsEveryItemAndReportsTheFirstErrorAfterAll) {
  GCaller = std::this_thread::get_id();
  int values[64];
  void* items[64];
  for (int i = 0; i < 64; ++i) {
    values[i] = i + 1;
    items[i] = &values[i];
  }
  GItemsRun = 0;
  TZCLMultithreadedOperation::Run(items, 0, &CountItem);
  EXPECT_EQ(GItemsRun, 0);

  GRanOnCaller = false;
  TZCLMultithreadedOperation::Run(items, 1, &CountItem);
  EXPECT_EQ(GItemsRun, 1);
  // A single item is run on the calling thread itself.
  EXPECT_TRUE(GRanOnCaller);

  GItemsRun = 0;
  TZCLMultithreadedOperation::Run(items, 64, &CountItem);
  EXPECT_EQ(GItemsRun, 64 * 65 / 2);

  GItemsRun = 0;
  EXPECT_THROW(TZCLMultithreadedOperation::Run(items, 64, &ThrowOnSecond), EConvertError);
  EXPECT_EQ(GItemsRun, 63);
  // The next operation starts clean.
  TZCLMultithreadedOperation::Run(items, 3, &CountItem);
}

namespace {
class TPausing : public TZCLPauseableThread {
 public:
  using TZCLPauseableThread::TZCLPauseableThread;
  std::atomic<int> Turns{0};
  TZCLEvent Turned{false, false};

 protected:
  void Execute() override {
    // WaitForUnpause returning false is the only way out of this loop; while the thread is not
    // paused it keeps turning.
    while (WaitForUnpause()) {
      ++Turns;
      Turned.Signal();
    }
  }
};

class TIdle : public TZCLThread {
 public:
  using TZCLThread::TZCLThread;
  std::atomic<bool> Ran{false};

 protected:
  void Execute() override { Ran = true; }
};
}  // namespace

TEST(ZclThreads, PausedAndSuspendedThreadsEndWhenFreed) {
  auto* pausing = Create<TPausing>(false);
  // Waiting for a turn makes sure Execute is in its loop before the pause, so that Free meets a
  // thread that has really run.
  EXPECT_TRUE(pausing->Turned.WaitFor(10000));
  pausing->SetPaused(true);
  EXPECT_TRUE(pausing->GetPaused());
  Free(pausing);  // paused: must wake and end

  auto* suspended = Create<TIdle>(true);
  Free(suspended);  // never started: must not hang

  auto* terminated = Create<TPausing>(true);
  // Once terminated, WaitForUnpause answers false even with a timeout of 0 and on a thread that
  // was never started.
  terminated->Terminate();
  EXPECT_FALSE(terminated->WaitForUnpause(0));
  Free(terminated);
}
