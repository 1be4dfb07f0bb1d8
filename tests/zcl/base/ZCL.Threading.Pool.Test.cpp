#include "zcl/base/ZCL.Threading.Pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <linux/capability.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

#include "rtl/RTL.Exceptions.h"
#include "zcl/base/ZCL.Threading.h"

namespace {

// A task that records its start and blocks until released.
struct TProbeTask : TZCLTask {
  TZCLTaskPriority Priority;
  int Id;
  std::vector<int>* Started;
  std::mutex* Lock;
  TZCLEvent* Gate;
  std::atomic<int>* Executed;
  std::atomic<int>* Completed;
  std::atomic<int>* CanceledCompletions;
  bool Throw = false;
  TProbeTask(TZCLTaskPriority P, int I, std::vector<int>* S, std::mutex* L, TZCLEvent* G, std::atomic<int>* E,
             std::atomic<int>* C, std::atomic<int>* CC)
      : Priority(P), Id(I), Started(S), Lock(L), Gate(G), Executed(E), Completed(C), CanceledCompletions(CC) {}
  TZCLTaskPriority GetPriority() override { return Priority; }
  void Execute() override {
    {
      std::lock_guard guard(*Lock);
      Started->push_back(Id);
    }
    ++*Executed;
    if (Gate) Gate->WaitForNoSynchronize();
    if (Throw) throw EConvertError(u"task");
  }
  void Complete() override {
    ++*Completed;
    if (IsCanceled()) ++*CanceledCompletions;
  }
};

struct PoolFixture : ::testing::Test {
  TZCLTaskDispatcher* Pool = nullptr;
  std::vector<int> Started;
  std::mutex Lock;
  TZCLEvent Gate;
  std::atomic<int> Executed{0}, Completed{0}, CanceledCompletions{0};
  void SetUp() override { Pool = new TZCLTaskDispatcher(); }
  void TearDown() override {
    Gate.Signal();
    delete Pool;
  }
  TProbeTask* Make(int Id, TZCLTaskPriority P = TZCLTaskPriority::Normal, bool Gated = true) {
    return Create<TProbeTask>(P, Id, &Started, &Lock, Gated ? &Gate : nullptr, &Executed, &Completed,
                              &CanceledCompletions);
  }
};

}  // namespace

TEST_F(PoolFixture, LimitBelowOneBecomesOneAndTheTextCountsTasks) {
  Pool->SetMaxActiveTasks(0);
  EXPECT_EQ(Pool->GetMaxActiveTasks(), 1);
  const TObjHandle first = Pool->Run(Make(1));
  for (int i = 2; i <= 4; ++i) Pool->Run(Make(i));
  EXPECT_EQ(Pool->ToString(), u"Active: 1 (Pending: 3)");
  Gate.Signal();
  EXPECT_TRUE(Pool->WaitFor(first));
  Pool->CancelAll(true);
  EXPECT_EQ(Pool->ToString(), u"Active: 0");
  EXPECT_EQ(Completed, 4);
}

TEST_F(PoolFixture, HighTaskStartsBeforeQueuedNormalOnes) {
  Pool->SetMaxActiveTasks(1);
  const TObjHandle blocker = Pool->Run(Make(1));
  const TObjHandle normal = Pool->Run(Make(2, TZCLTaskPriority::Normal, false));
  const TObjHandle low = Pool->Run(Make(3, TZCLTaskPriority::Low, false));
  const TObjHandle high = Pool->Run(Make(4, TZCLTaskPriority::High, false));
  const TObjHandle last = Pool->Run(Make(5, TZCLTaskPriority::Normal, false));
  Gate.Signal();
  // Each finished task starts the next before its waiters are released, so waiting in the
  // expected order never starts a task early.
  for (TObjHandle handle : {blocker, high, normal, last, low}) EXPECT_TRUE(Pool->WaitFor(handle));
  EXPECT_EQ(Started, (std::vector<int>{1, 4, 2, 5, 3}));
}

TEST_F(PoolFixture, QueuedTasksStartByPriorityThenArrivalWithoutWaiters) {
  Pool->SetMaxActiveTasks(1);
  Pool->Run(Make(0));
  const TZCLTaskPriority order[] = {TZCLTaskPriority::Low, TZCLTaskPriority::Normal, TZCLTaskPriority::High};
  for (int i = 1; i <= 9; ++i) Pool->Run(Make(i, order[i % 3], false));
  Gate.Signal();
  while (Pool->GetQueuedCount() + Pool->GetActiveCount() > 0) std::this_thread::yield();
  EXPECT_EQ(Started, (std::vector<int>{0, 2, 5, 8, 1, 4, 7, 3, 6, 9}));
  EXPECT_EQ(Completed, 10);
}

// Tasks handed in while the pool is full wait to be queued until the running task ends; its worker
// must take them in then, with no wait or query to do it. They come from a thread that is gone by
// then, so their memory outlives the thread that made them.
TEST_F(PoolFixture, TasksHandedInWhileFullStartWhenTheRunningOneEndsAfterTheirThreadLeft) {
  constexpr int Count = 600;  // more than one slab's worth of simple tasks
  Pool->SetMaxActiveTasks(1);
  Pool->Run(Make(0));
  while (Executed == 0) std::this_thread::yield();
  std::atomic<int> ran{0};
  TZCLEvent allRan(true, false);
  std::thread([&] {
    for (int i = 0; i < Count; ++i)
      Pool->Run([&](const TZCLTaskCancelCallback&) {
        if (++ran == Count) allRan.Signal();
      });
  }).join();
  Gate.Signal();
  allRan.WaitForNoSynchronize();
  Pool->CancelAll(true);  // the last task has left its Signal before the event goes
  EXPECT_EQ(ran, Count);
}

TEST_F(PoolFixture, RaisingTheLimitStartsQueuedTasksUpToIt) {
  Pool->SetMaxActiveTasks(1);
  for (int i = 1; i <= 4; ++i) Pool->Run(Make(i));
  EXPECT_EQ(Pool->ToString(), u"Active: 1 (Pending: 3)");
  Pool->SetMaxActiveTasks(3);
  EXPECT_EQ(Pool->ToString(), u"Active: 3 (Pending: 1)");
  Gate.Signal();
  Pool->CancelAll(true);
  EXPECT_EQ(Completed, 4);
}

TEST_F(PoolFixture, CancelledQueuedTaskCompletesAsCanceledAndNeverExecutes) {
  Pool->SetMaxActiveTasks(1);
  const TObjHandle running = Pool->Run(Make(1));
  const TObjHandle queued = Pool->Run(Make(2));
  EXPECT_TRUE(Pool->Cancel(queued, false));
  EXPECT_EQ(Completed, 1);
  EXPECT_EQ(CanceledCompletions, 1);
  // A running task without waiting: only flagged.
  EXPECT_TRUE(Pool->Cancel(running, false));
  Gate.Signal();
  EXPECT_TRUE(Pool->WaitFor(running));
  EXPECT_EQ(Executed, 1);
  EXPECT_EQ(CanceledCompletions, 2);
  // Stale handles are answered at once and touch no other task.
  const TObjHandle later = Pool->Run(Make(3));
  EXPECT_TRUE(Pool->Cancel(queued, true));
  EXPECT_TRUE(Pool->WaitFor(running));
  EXPECT_TRUE(Pool->WaitFor(later));
  EXPECT_EQ(CanceledCompletions, 2);
}

// A task canceled with a wait right after it was handed to a new work item (which may have begun
// it, finished it, or not begun it yet): it completes once, executed or as canceled, the wait
// returns after that, and it never executes after the cancel returned (nor does the item touch it
// once it is gone).
TEST(ZclTaskPool, CancelWithWaitRightAfterRunCompletesOnceAndNothingRunsAfter) {
  constexpr int Rounds = 200;
  std::atomic<int> completed{0}, neither{0}, late{0};
  for (int round = 0; round < Rounds; ++round) {
    auto* pool = new TZCLTaskDispatcher();  // no waiting worker: the task goes to a new work item
    std::atomic<bool> returned{false};
    struct TTask : TZCLTask {
      std::atomic<bool>* Returned;
      std::atomic<int>*Completed, *Neither, *Late;
      bool Executed = false;
      void Execute() override {
        Executed = true;
        if (*Returned) ++*Late;
      }
      void Complete() override {
        ++*Completed;
        if (!Executed && !IsCanceled()) ++*Neither;
      }
    };
    auto* task = Create<TTask>();
    task->Returned = &returned;
    task->Completed = &completed;
    task->Neither = &neither;
    task->Late = &late;
    const TObjHandle handle = pool->Run(task);
    EXPECT_TRUE(pool->Cancel(handle, true));
    returned = true;
    EXPECT_EQ(completed, round + 1);
    EXPECT_TRUE(pool->WaitFor(handle));
    EXPECT_EQ(pool->ToString(), u"Active: 0");
    delete pool;  // waits for the work item, which may come only now
  }
  EXPECT_EQ(completed, Rounds);
  EXPECT_EQ(neither, 0);
  EXPECT_EQ(late, 0);
}

TEST_F(PoolFixture, WaitForStartsAQueuedTaskBeyondTheLimitAndErrorsStillComplete) {
  Pool->SetMaxActiveTasks(1);
  Pool->Run(Make(1));
  auto* failing = Make(2, TZCLTaskPriority::Normal, false);
  failing->Throw = true;
  const TObjHandle handle = Pool->Run(failing);
  EXPECT_EQ(Pool->GetQueuedCount(), 1);
  EXPECT_TRUE(Pool->WaitFor(handle));  // would hang if it waited for the limit
  EXPECT_EQ(Completed, 1);
  Gate.Signal();
}

TEST_F(PoolFixture, CancelAllCompletesQueuedTasksWaitingForTheMainThread) {
  Pool->SetMaxActiveTasks(1);
  Pool->Run(Make(1));
  std::atomic<int> mainThreadCompletions{0};
  struct Counter {
    std::atomic<int>* N;
    void Hit() {
      if (IsMainThread()) ++*N;
    }
  } counter{&mainThreadCompletions};
  Pool->Run([](const TZCLTaskCancelCallback&) {}, TThreadMethod(&counter, &Counter::Hit),
            TZCLThreadCallMode::MainThreadWait);
  Gate.Signal();
  Pool->CancelAll(true);
  EXPECT_EQ(mainThreadCompletions, 1);
}

TEST_F(PoolFixture, LoadSamplesAdaptTheLimitWhileTasksAreQueued) {
  Pool->SetMaxActiveTasks(1);
  Pool->Run(Make(1));
  const TObjHandle queued = Pool->Run(Make(2));
  for (int i = 0; i < 9; ++i) Pool->AddCpuUsageSample(50);
  EXPECT_EQ(Pool->GetMaxActiveTasks(), 1);  // fewer than ten samples change nothing
  Pool->AddCpuUsageSample(50);
  EXPECT_EQ(Pool->GetMaxActiveTasks(), 2);  // the second task may start now
  Gate.Signal();
  Pool->WaitFor(queued);
  Pool->CancelAll(true);
  for (int i = 0; i < 10; ++i) Pool->AddCpuUsageSample(50);
  EXPECT_EQ(Pool->GetMaxActiveTasks(), 1);  // nothing queued: back to the base

  Pool->SetUseCpuUsageMonitor(true);
  EXPECT_TRUE(Pool->UseCpuUsageMonitor());
  bool refused = false;
  std::thread([&] {
    try {
      Pool->SetUseCpuUsageMonitor(false);
    } catch (const EInvalidOperation&) {
      refused = true;
    }
  }).join();
  EXPECT_TRUE(refused);
  Pool->SetUseCpuUsageMonitor(false);
  EXPECT_FALSE(Pool->UseCpuUsageMonitor());
}

// Takes CAP_SYS_NICE from the calling thread's effective set: the thread is then as an ordinary
// user's, which cannot leave SCHED_IDLE again (RLIMIT_NICE is 0 here).
void DropNiceRights() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return;
  data[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
  syscall(SYS_capset, &header, data);
}

// Each task runs at its own priority: a Low one at idle priority, and the Normal and High ones the
// same worker takes after it at the normal policy, also where the way back from idle is barred.
TEST(ZclTaskPool, EachTaskRunsAtItsOwnPriority) {
  auto* pool = new TZCLTaskDispatcher();
  pool->SetMaxActiveTasks(1);  // one worker: the tasks queued behind the Low one follow it there
  TZCLEvent started(true, false), gate(true, false);
  struct TSeen {
    std::atomic<int> Policy{-1};
    std::atomic<bool> Current{false};  // GetCurrentTask found the task on its thread
  } low, normal, high;
  struct TPolicyTask : TZCLTask {
    TZCLTaskDispatcher* Pool;
    TZCLTaskPriority P;
    TSeen* Seen;
    TZCLEvent* Started = nullptr;
    TZCLEvent* Gate = nullptr;
    TPolicyTask(TZCLTaskDispatcher* APool, TZCLTaskPriority AP, TSeen* ASeen) : Pool(APool), P(AP), Seen(ASeen) {}
    TZCLTaskPriority GetPriority() override { return P; }
    void Execute() override {
      if (Gate) {
        DropNiceRights();
        Started->Signal();
        Gate->WaitFor();
      }
      Seen->Policy = sched_getscheduler(0);
      Seen->Current = Pool->GetCurrentTask() == this;
    }
  };
  auto* lowTask = Create<TPolicyTask>(pool, TZCLTaskPriority::Low, &low);
  lowTask->Started = &started;
  lowTask->Gate = &gate;
  const TObjHandle first = pool->Run(lowTask);
  started.WaitFor();
  const TObjHandle second = pool->Run(Create<TPolicyTask>(pool, TZCLTaskPriority::Normal, &normal));
  const TObjHandle third = pool->Run(Create<TPolicyTask>(pool, TZCLTaskPriority::High, &high));
  gate.Signal();
  for (TObjHandle handle : {first, second, third}) pool->WaitFor(handle);
  delete pool;
  EXPECT_EQ(low.Policy, SCHED_IDLE);
  EXPECT_EQ(normal.Policy, SCHED_OTHER);
  EXPECT_EQ(high.Policy, SCHED_OTHER);
  EXPECT_TRUE(low.Current && normal.Current && high.Current);
}

TEST(ZclTaskGroup, RunFiresOnCompleteOnceWhenEveryTaskFinishedBefore) {
  int fired = 0;
  struct Hit {
    int* N;
    void On(TObject*) { ++*N; }
  } hit{&fired};
  auto* group = Create<TZCLTaskGroup>();
  group->OnComplete = TNotifyEvent(&hit, &Hit::On);
  group->Initialize();
  std::atomic<int> ran{0};
  for (int i = 0; i < 3; ++i) group->AddTask(Create<TZCLSimpleTask>([&](const TZCLTaskCancelCallback&) { ++ran; }));
  EXPECT_EQ(fired, 0);
  group->Run(true);
  EXPECT_EQ(ran, 3);
  EXPECT_EQ(fired, 1);
  Free(group);
}

TEST(ZclTaskPool, RunInCurrentThreadCompletesAndRaises) {
  struct T : TZCLTask {
    int* Completed;
    explicit T(int* C) : Completed(C) {}
    void Execute() override { throw EConvertError(u"now"); }
    void Complete() override { ++*Completed; }
  };
  int completed = 0;
  EXPECT_THROW(TZCLTaskDispatcher::RunInCurrentThread(Create<T>(&completed)), EConvertError);
  EXPECT_EQ(completed, 1);
}

// Several threads hand in tasks at once and wait for them one by one: a wait never returns before
// its task ran, and no task is lost between its hand-in and a worker, whatever the limit.
TEST(ZclTaskPool, TasksHandedInFromManyThreadsAllRunAndWaitsSeeThemDone) {
  constexpr int Threads = 4, PerThread = 3000;
  for (Integer limit : {Integer{1}, Integer{3}, CPUCount() * 4}) {
    auto* pool = new TZCLTaskDispatcher();
    pool->SetMaxActiveTasks(limit);
    std::vector<std::atomic<bool>> done(Threads * PerThread);
    std::atomic<int> early{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < Threads; ++t)
      producers.emplace_back([&, t] {
        std::vector<TObjHandle> handles;
        for (int i = 0; i < PerThread; ++i) {
          const int slot = t * PerThread + i;
          handles.push_back(pool->Run([&done, slot](const TZCLTaskCancelCallback&) { done[slot] = true; }));
          // Every few tasks a wait for one handed in a little earlier, while others still arrive.
          if (i % 7 == 6) {
            const int back = i - 3;
            if (!pool->WaitFor(handles[back]) || !done[t * PerThread + back]) ++early;
          }
        }
        for (int i = 0; i < PerThread; ++i)
          if (!pool->WaitFor(handles[i]) || !done[t * PerThread + i]) ++early;
      });
    for (auto& producer : producers) producer.join();
    EXPECT_EQ(early, 0) << "limit " << limit;
    EXPECT_EQ(pool->ToString(), u"Active: 0") << "limit " << limit;
    delete pool;
  }
}
