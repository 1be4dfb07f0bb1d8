#include "zcl/base/ZCL.Threading.Pool.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Logger.h"

namespace {

std::atomic<TObjHandle> GNextHandle{0};

// Exceptions of tasks never leave the worker; they are logged under "ThreadPool". A log that
// cannot be written loses the entry rather than the worker.
void ReportTaskException(std::exception_ptr Error) noexcept {
  try {
    try {
      std::rethrow_exception(Error);
    } catch (const Exception& e) {
      LogWriteException(DefaultLogFile(), u"ThreadPool", e);
    } catch (const std::exception& e) {
      LogWriteEntry(DefaultLogFile(), u"ThreadPool", u"std::exception", UTF8ToString(e.what()), u"");
    } catch (...) {
      LogWriteEntry(DefaultLogFile(), u"ThreadPool", u"unknown", u"unknown exception", u"");
    }
  } catch (...) {
  }
}

// "TaskLock" is held briefly and taken once per task by every worker: a short spin before sleeping
// spares most of the system calls of a contended lock.
std::unique_lock<std::mutex> LockTasks(std::mutex& Lock) {
  for (int i = 0; i < 100; ++i) {
    if (Lock.try_lock()) return std::unique_lock<std::mutex>(Lock, std::adopt_lock);
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  return std::unique_lock<std::mutex>(Lock);
}

// How long a worker whose queue ran dry stays for the next task before it hands its thread back to
// the system pool: a burst of tasks then costs one hand-over per task, not a work item each.
constexpr auto WorkerLinger = std::chrono::milliseconds(500);
constexpr auto WorkerSpin = std::chrono::microseconds(50);
constexpr auto WaiterSpin = std::chrono::microseconds(50);

// Simple tasks are made by the submitting thread and freed by a worker, many at a time in a burst.
// Each submitting thread cuts their blocks in turn from a slab of its own, and a slab goes back to
// the heap with its last block: the heap's lock is taken once a slab, not by both sides for each
// task. A freed block is not used again, so a freed task's memory stays poisoned under
// AddressSanitizer until its slab goes; a slab that holds a task for long keeps its 64 KB.
struct TSlab {
  // Blocks not yet freed, those still to cut included, plus one while its thread cuts from it.
  std::atomic<size_t> Live;
};
constexpr size_t BlockSize = sizeof(TZCLSimpleTask);
// Each block follows a header naming its slab, null for a block of its own from the heap.
constexpr size_t HeaderSize = alignof(std::max_align_t);
constexpr size_t Stride = HeaderSize + (BlockSize + HeaderSize - 1) / HeaderSize * HeaderSize;
constexpr size_t SlabSize = 64 * 1024;
// The count has a line of its own: the workers write it, the submitter writes the blocks.
constexpr size_t FirstBlock = 64;
constexpr size_t BlocksPerSlab = (SlabSize - FirstBlock) / Stride;

#if defined(__SANITIZE_ADDRESS__)
#define ZCL_TASK_BLOCKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZCL_TASK_BLOCKS_ASAN 1
#endif
#endif
#ifdef ZCL_TASK_BLOCKS_ASAN
extern "C" void __asan_poison_memory_region(void const volatile* Addr, size_t Size);
extern "C" void __asan_unpoison_memory_region(void const volatile* Addr, size_t Size);
void Poison(void* P, size_t Size) { __asan_poison_memory_region(P, Size); }
void Unpoison(void* P, size_t Size) { __asan_unpoison_memory_region(P, Size); }
#else
void Poison(void*, size_t) {}
void Unpoison(void*, size_t) {}
#endif

void ReleaseSlab(TSlab* Slab, size_t Count) noexcept {
  if (Slab->Live.fetch_sub(Count, std::memory_order_acq_rel) != Count) return;
  Unpoison(Slab, SlabSize);
  Slab->~TSlab();
  ::operator delete(Slab);
}

// The calling thread's slab and what is left to cut from it.
struct TSlabCursor {
  TSlab* Slab = nullptr;
  char* Next = nullptr;
  size_t Left = 0;
  ~TSlabCursor();
};
// Set once the thread's cursor is gone: blocks made after that come from the heap.
thread_local bool GSlabCursorGone = false;
thread_local TSlabCursor GSlabCursor;

TSlabCursor::~TSlabCursor() {
  GSlabCursorGone = true;
  if (Slab) ReleaseSlab(Slab, Left + 1);
}

void* AllocateBlock() {
  char* header;
  TSlab* slab = nullptr;
  if (GSlabCursorGone) {
    header = static_cast<char*>(::operator new(HeaderSize + BlockSize));
  } else {
    TSlabCursor& cursor = GSlabCursor;
    if (cursor.Left == 0) {
      char* memory = static_cast<char*>(::operator new(SlabSize));
      if (cursor.Slab) ReleaseSlab(cursor.Slab, 1);
      cursor.Slab = new (memory) TSlab{BlocksPerSlab + 1};
      cursor.Next = memory + FirstBlock;
      cursor.Left = BlocksPerSlab;
      Poison(cursor.Next, SlabSize - FirstBlock);
    }
    slab = cursor.Slab;
    header = cursor.Next;
    cursor.Next += Stride;
    --cursor.Left;
    Unpoison(header, HeaderSize + BlockSize);
  }
  *reinterpret_cast<TSlab**>(header) = slab;
  return header + HeaderSize;
}

// While a worker runs tasks one after another, the blocks it frees go back to their slab together:
// one atomic subtraction a run of blocks of one slab, not one a task. The worker gives back what
// it holds before it waits for more work, so an idle worker holds no slab.
struct TReleaseBatch {
  TSlab* Slab = nullptr;
  size_t Count = 0;
  void Flush() noexcept {
    if (Slab) ReleaseSlab(Slab, Count);
    Slab = nullptr;
    Count = 0;
  }
};
thread_local TReleaseBatch* GReleaseBatch = nullptr;

// Batches the calling thread's releases while it lives.
class TReleaseScope {
 public:
  TReleaseScope() : FOuter(GReleaseBatch) { GReleaseBatch = &FBatch; }
  ~TReleaseScope() {
    FBatch.Flush();
    GReleaseBatch = FOuter;
  }
  void Flush() noexcept { FBatch.Flush(); }

 private:
  TReleaseBatch FBatch;
  TReleaseBatch* FOuter;
};

void ReleaseBlock(void* Block) noexcept {
  char* header = static_cast<char*>(Block) - HeaderSize;
  TSlab* slab = *reinterpret_cast<TSlab**>(header);
  if (!slab) {
    ::operator delete(header);
    return;
  }
  Poison(Block, BlockSize);
  if (TReleaseBatch* batch = GReleaseBatch) {
    if (batch->Slab != slab) {
      batch->Flush();
      batch->Slab = slab;
    }
    ++batch->Count;
    return;
  }
  ReleaseSlab(slab, 1);
}

}  // namespace

// ---- tasks -----------------------------------------------------------------------------------------

void* TZCLSimpleTask::operator new(size_t Size) { return Size == BlockSize ? AllocateBlock() : ::operator new(Size); }

void TZCLSimpleTask::operator delete(void* Block, size_t Size) noexcept {
  if (!Block) return;
  if (Size == BlockSize)
    ReleaseBlock(Block);
  else
    ::operator delete(Block);
}

void TZCLTask::Complete() { FCallback.Call(FCallMode); }

void TZCLSimpleTask::Execute() {
  if (FProc) FProc([this] { return IsCanceled(); });
}

// ---- dispatcher ------------------------------------------------------------------------------------

// A queued task with its handle, so that lookups by handle need not touch the task.
struct TQueuedTask {
  TObjHandle Handle;
  TZCLTask* Task;
};

// A worker whose queue ran dry, waiting for a task handed to it: first spinning (a task that follows
// soon costs no system call on either side), then asleep.
struct TZCLTaskDispatcher::TIdleWorker {
  TThreadID Thread = 0;
  std::atomic<TZCLTask*> Task{nullptr};  // active already when handed over
  std::atomic<bool> Released{false};     // the pool stops: leave without a task
  bool Sleeping = false;                 // under the lock; only a sleeping worker is woken
  std::condition_variable Wake;
};

// The level holding a handle and its position there; Level -1 when not queued.
struct TZCLTaskDispatcher::TQueuedAt {
  int Level = -1;
  std::deque<TQueuedTask>::iterator At;
};

struct TZCLTaskDispatcher::TState {
  static constexpr int Levels = 3;
  // The atomics a submitter and a worker both touch for every task sit on lines of their own, by
  // who writes them, so that neither side's writes evict what the other only reads.
  //
  // Tasks handed in by Run wait here, the latest first, until a holder of the lock moves them to
  // their queues: a submitter never waits for the workers' lock while one of them holds it, since
  // that holder (it sets Holding) looks at the inbox again before it lets go. The whole inbox is
  // taken at once, which no reuse of a task's memory can confuse.
  alignas(64) std::atomic<TZCLTask*> Inbox{nullptr};
  // As many tasks run as the limit allows: a task handed in cannot start before one of them ends,
  // and the worker of that one settles the inbox. Whoever clears it leaves the lock by Release.
  // It stays set through a run of tasks, so a submitter reads it first.
  alignas(64) std::atomic<bool> Saturated{false};
  alignas(64) std::atomic<bool> Holding{false};  // a worker holds the lock and looks at the inbox before leaving it
  std::atomic<bool> Watching{false};             // a spinning worker watches the inbox
  // Read after finding the inbox empty, every handle of this pool below it has ended: the lowest
  // held handle, or past the last one drained when none is held. A task on its way in may have
  // taken its handle before the last one drained: a drain lowers the bound to 0 before it empties
  // the inbox, so that whoever finds the inbox empty does not read a bound from before the drain.
  alignas(64) std::atomic<TObjHandle> EndedBelow{1};
  // Alike, every handle below it has left the queues (started, or canceled while queued): the
  // lowest queued handle, or past the last one drained.
  std::atomic<TObjHandle> StartedBelow{1};
  alignas(64) std::mutex Lock;  // "TaskLock"
  // The bounds as last stored, so that they are not read back.
  TObjHandle StartedBelowShown = 1, EndedBelowShown = 1;
  // Owned; one queue per priority, each in arrival order. Handles grow with arrival, so each queue
  // is also sorted by handle and a task is found by binary search.
  std::deque<TQueuedTask> Queues[Levels];
  struct THanded {
    TObjHandle Handle;
    TZCLTask* Task;
    int Level;
  };
  std::vector<THanded> Handed;  // a drain's tasks, the latest first
  size_t QueuedCount = 0;
  std::vector<TZCLTask*> Active;
  // Tasks canceled while their work item had not yet begun them: the canceler ended them itself,
  // and the work item, when it comes, leaves them alone.
  std::vector<TObjHandle> Withdrawn;
  TObjHandle LastHandle = 0;
  Integer Limit = 1;
  Integer BaseLimit = 1;
  // Work items handed to the system pool that have not returned; the dispatcher outlives them.
  std::atomic<Integer> InFlight{0};
  // Workers waiting for a task, the latest last (its thread is the likeliest to be warm).
  std::vector<TIdleWorker*> Idle;
  Integer Spinning = 0;  // of the waiting workers
  Integer MaxSpinning = std::max<Integer>(1, CPUCount() / 2);
  bool Stopping = false;
  Integer History[10] = {};  // newest first
  Integer SampleCount = 0;
  TZCLTimer* Monitor = nullptr;
  TSystemTimes PrevTimes{};

  static int LevelOf(TZCLTaskPriority Priority) { return std::clamp(static_cast<int>(Priority), 0, Levels - 1); }

  // Inserts by handle: at the end for a new task, at its old place for one put back.
  void Enqueue(int Level, TObjHandle Handle, TZCLTask* Task) {
    auto& queue = Queues[Level];
    if (queue.empty() || queue.back().Handle <= Handle)
      queue.push_back({Handle, Task});
    else
      queue.insert(std::lower_bound(queue.begin(), queue.end(), Handle,
                                    [](const TQueuedTask& q, TObjHandle h) { return q.Handle < h; }),
                   {Handle, Task});
    ++QueuedCount;
  }

  bool InboxPending() const { return Inbox.load() != nullptr; }

  // Under the lock: the tasks handed in meanwhile join their queues, in arrival order.
  void DrainInbox() {
    if (!InboxPending()) return;
    EndedBelow.store(EndedBelowShown = 0, std::memory_order_relaxed);
    StartedBelow.store(StartedBelowShown = 0, std::memory_order_relaxed);
    // One pass over the tasks, which a long inbox has out of the caches, then the list backwards.
    Handed.clear();
    for (TZCLTask* task = Inbox.exchange(nullptr); task; task = task->FNextHanded)
      Handed.push_back({task->FHandle, task, task->FLevel});
    for (auto it = Handed.rbegin(); it != Handed.rend(); ++it) {
      Enqueue(it->Level, it->Handle, it->Task);
      LastHandle = std::max(LastHandle, it->Handle);
    }
    // What a burst made it hold goes back with the next small drain.
    if (Handed.capacity() > 4096 && Handed.capacity() > 4 * Handed.size()) Handed = {};
    PublishStarted();
    PublishEnded();
  }

  // Under the lock, after tasks joined the queues, and after tasks left them where it pays: a bound
  // lower than it could be only sends a waiter the long way.
  void PublishStarted() {
    TObjHandle lowest = LastHandle + 1;
    for (const auto& queue : Queues)
      if (!queue.empty()) lowest = std::min(lowest, queue.front().Handle);
    if (StartedBelowShown != lowest) StartedBelow.store(StartedBelowShown = lowest, std::memory_order_release);
  }

  using TFound = TQueuedAt;
  TFound Find(TObjHandle Handle) {
    for (int level = Levels - 1; level >= 0; --level) {
      auto& queue = Queues[level];
      if (queue.empty() || Handle < queue.front().Handle || Handle > queue.back().Handle) continue;
      auto at = std::lower_bound(queue.begin(), queue.end(), Handle,
                                 [](const TQueuedTask& q, TObjHandle h) { return q.Handle < h; });
      if (at != queue.end() && at->Handle == Handle) return {level, at};
    }
    return {};
  }

  // The task that starts next: the oldest of the highest priority; nullptr when none is queued.
  TFound Front() {
    for (int level = Levels - 1; level >= 0; --level)
      if (!Queues[level].empty()) return {level, Queues[level].begin()};
    return {};
  }

  TZCLTask* Take(const TFound& Found) {
    TZCLTask* task = Found.At->Task;
    auto& queue = Queues[Found.Level];
    if (Found.At == queue.begin())
      queue.pop_front();
    else
      queue.erase(Found.At);
    --QueuedCount;
    return task;
  }

  // After a task left the pool (ended or canceled while queued), or tasks were drained.
  void PublishEnded() {
    TObjHandle lowest = LastHandle + 1;
    for (const auto& queue : Queues)
      if (!queue.empty()) lowest = std::min(lowest, queue.front().Handle);
    for (const TZCLTask* task : Active) lowest = std::min(lowest, task->FHandle);
    if (EndedBelowShown != lowest) EndedBelow.store(EndedBelowShown = lowest, std::memory_order_release);
  }

  void PublishSaturated() {
    const bool saturated = static_cast<Integer>(Active.size()) >= Limit;
    if (Saturated.load(std::memory_order_relaxed) != saturated) Saturated.store(saturated);
  }

  // As many tasks run as the limit allows, and one at least: the end of one settles the inbox.
  bool IsFull() const { return !Active.empty() && static_cast<Integer>(Active.size()) >= Limit; }

  bool CanStartMore() const { return QueuedCount != 0 && static_cast<Integer>(Active.size()) < Limit; }

  // The next queued task, made active on the calling worker; nullptr when the limit or an empty
  // queue says no.
  TZCLTask* TakeNext(TThreadID Worker) {
    if (!CanStartMore()) return nullptr;
    TZCLTask* task = Take(Front());
    task->FWorkerThreadId = Worker;
    Active.push_back(task);
    return task;
  }

  // On the work item given the task: false when the task was withdrawn meanwhile (and is gone).
  bool Begin(TZCLTask* Task, TObjHandle Handle) {
    auto guard = LockTasks(Lock);
    if (auto it = std::find(Withdrawn.begin(), Withdrawn.end(), Handle); it != Withdrawn.end()) {
      Withdrawn.erase(it);
      return false;
    }
    // GetCurrentTask reads the active tasks' threads under the lock from any thread.
    Task->FWorkerThreadId = GetCurrentThreadId();
    return true;
  }

  // Under the lock: takes the latest waiting worker out of the list with the task or the release.
  // A spinning worker may leave as soon as it sees either, so it is not touched after that.
  static void Hand(TIdleWorker* Idle, TZCLTask* Task, Integer& Spinning) {
    const bool sleeping = Idle->Sleeping;
    if (!sleeping) --Spinning;
    if (Task) {
      Task->FWorkerThreadId = Idle->Thread;
      Idle->Task.store(Task, std::memory_order_release);
    } else {
      Idle->Released.store(true, std::memory_order_release);
    }
    if (sleeping) Idle->Wake.notify_one();
  }

  // Under the lock: lets every waiting worker go.
  void ReleaseIdle() {
    for (TIdleWorker* idle : Idle) Hand(idle, nullptr, Spinning);
    Idle.clear();
  }
};

TZCLTaskDispatcher::TZCLTaskDispatcher() : F(std::make_unique<TState>()) {
  IsMultiThread.store(true);
  SetMaxActiveTasks(CPUCount() * 4);
}

TZCLTaskDispatcher::~TZCLTaskDispatcher() {
  if (F->Monitor) Free(F->Monitor);
  {
    std::lock_guard guard(F->Lock);
    F->Limit = F->BaseLimit = 0;
    F->Stopping = true;
    F->ReleaseIdle();
  }
  CancelAll(true);
  while (F->InFlight.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

TObjHandle TZCLTaskDispatcher::Run(TZCLTask* Task) { return RunCore(Task, {}, TZCLThreadCallMode::Direct); }

TObjHandle TZCLTaskDispatcher::Run(TZCLTaskProc Proc, TThreadMethod Callback, TZCLThreadCallMode Mode) {
  return RunCore(Create<TZCLSimpleTask>(std::move(Proc)), TZCLThreadCallback{Callback}, Mode);
}

TObjHandle TZCLTaskDispatcher::RunCore(TZCLTask* Task, TZCLThreadCallback Callback, TZCLThreadCallMode Mode) {
  if (!Task) return 0;
  // Nobody else sees the task yet: it is set up before any lock.
  Task->FCallback = std::move(Callback);
  Task->FCallMode = Mode;
  const int level = TState::LevelOf(Task->GetPriority());
  const TObjHandle handle = Task->FHandle = ++GNextHandle;
  Task->FLevel = level;
  Task->FNextHanded = F->Inbox.load(std::memory_order_relaxed);
  while (!F->Inbox.compare_exchange_weak(Task->FNextHanded, Task)) {
  }
  // A worker holding the lock settles the task before it lets go, a spinning one watching the inbox
  // as soon as it sees it, the worker of a running task when it ends if the task cannot start
  // before; otherwise this thread does.
  if (!F->Saturated.load() && !F->Holding.load() && !F->Watching.load()) {
    auto guard = LockTasks(F->Lock);
    Settle();
  }
  return handle;
}

// Starts queued tasks up to the limit.
void TZCLTaskDispatcher::ProcessQueue() {
  auto guard = Hold();
  try {
    Settle();
  } catch (...) {
    Release(guard);
    throw;
  }
  Release(guard);
}

// Under the lock: moves a queued task to the active ones, on a waiting worker or on a work item of
// its own.
void TZCLTaskDispatcher::StartTask(const TQueuedAt& Found) {
  const int level = Found.Level;
  TZCLTask* task = F->Take(Found);
  F->Active.push_back(task);
  if (!F->Idle.empty()) {
    TIdleWorker* idle = F->Idle.back();
    F->Idle.pop_back();
    TState::Hand(idle, task, F->Spinning);
    return;
  }
  F->InFlight.fetch_add(1);
  if (!::QueueWorkItem(
          [this, task, handle = task->FHandle] {
            if (F->Begin(task, handle)) ExecuteTask(task);
            F->InFlight.fetch_sub(1, std::memory_order_release);
          },
          true)) {
    F->InFlight.fetch_sub(1);
    F->Active.pop_back();
    F->Enqueue(level, task->FHandle, task);
    F->PublishStarted();
    RaiseLastOSError();
  }
}

// Outside the lock: the next task for a worker whose queue ran dry, waiting a while for one; nullptr
// when none came or the pool stops. Enlisted: the worker was put on the list of waiting workers as
// a spinning one under the lock it just left.
TZCLTask* TZCLTaskDispatcher::AwaitTask(TIdleWorker& Idle, bool Enlisted) {
  TState& f = *F;
  if (Enlisted) {
    // One spinning worker at a time also watches the inbox, so that a submitter leaves the settling
    // of its task to it.
    bool watching = false;
    const auto until = std::chrono::steady_clock::now() + WorkerSpin;
    for (unsigned i = 1;; ++i) {
      if (Idle.Task.load(std::memory_order_acquire) || Idle.Released.load(std::memory_order_acquire)) break;
      if (!watching && !f.Watching.load(std::memory_order_relaxed)) {
        bool expected = false;
        watching = f.Watching.compare_exchange_strong(expected, true);
      }
      if (watching && f.InboxPending()) break;
      if (i % 8 == 0) {
        if (std::chrono::steady_clock::now() >= until) break;
        // Another thread ready to run, such as the submitter, gets the processor first.
        std::this_thread::yield();
      }
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (watching) f.Watching.store(false);
    // A worker handed a task or the release is off the list already and no longer counted; one
    // that watched settles what was handed in before it stopped watching.
    if (TZCLTask* task = Idle.Task.load(std::memory_order_acquire)) {
      if (watching && f.InboxPending()) {
        auto guard = Hold();
        SettleQuietly();
        Release(guard);
      }
      return task;
    }
    if (Idle.Released.load(std::memory_order_acquire)) return nullptr;
  }
  auto guard = Hold();
  if (Enlisted) {
    if (TZCLTask* task = Idle.Task.load(std::memory_order_relaxed)) {
      Release(guard);
      return task;
    }
    if (Idle.Released.load(std::memory_order_relaxed)) {
      Release(guard);
      return nullptr;
    }
    f.Idle.erase(std::find(f.Idle.begin(), f.Idle.end(), &Idle));
    --f.Spinning;
  }
  for (;;) {
    f.DrainInbox();
    if (TZCLTask* task = f.TakeNext(Idle.Thread)) {
      SettleQuietly();
      Release(guard);
      return task;
    }
    if (f.Stopping) {
      Release(guard);
      return nullptr;
    }
    // The inbox is looked at once more after letting it be known that nobody drains it any more.
    f.Holding.store(false);
    if (!f.InboxPending()) break;
    f.Holding.store(true);
  }
  Idle.Task.store(nullptr, std::memory_order_relaxed);
  Idle.Released.store(false, std::memory_order_relaxed);
  Idle.Sleeping = true;
  f.Idle.push_back(&Idle);
  const auto deadline = std::chrono::steady_clock::now() + WorkerLinger;
  for (;;) {
    if (TZCLTask* task = Idle.Task.load(std::memory_order_relaxed)) return task;
    if (Idle.Released.load(std::memory_order_relaxed)) return nullptr;
    if (Idle.Wake.wait_until(guard, deadline) == std::cv_status::timeout && !Idle.Task.load() &&
        !Idle.Released.load()) {
      f.Idle.erase(std::find(f.Idle.begin(), f.Idle.end(), &Idle));
      return nullptr;
    }
  }
}

// Under the lock: the tasks handed in meanwhile join the queues, and queued tasks start up to the
// limit.
void TZCLTaskDispatcher::Settle() {
  F->DrainInbox();
  while (F->CanStartMore()) StartTask(F->Front());
  F->PublishSaturated();
}

// Where nobody can take the error: a refused work item leaves its task queued for the next chance.
void TZCLTaskDispatcher::SettleQuietly() noexcept {
  try {
    Settle();
  } catch (...) {
  }
}

// Takes the lock as a worker: submitters leave their tasks to it.
std::unique_lock<std::mutex> TZCLTaskDispatcher::Hold() {
  auto guard = LockTasks(F->Lock);
  // A submitter that sees it relies on the check after it is cleared, which Release orders.
  F->Holding.store(true, std::memory_order_relaxed);
  return guard;
}

// Leaves the lock taken by Hold, first settling what was handed in while it was held. While as
// many tasks run as the limit allows, that is left to the worker of the first to end: what came in
// cannot start before, and a holder that drained a busy submitter's every task would run none.
void TZCLTaskDispatcher::Release(std::unique_lock<std::mutex>& Guard) noexcept {
  for (;;) {
    if (F->IsFull()) {
      F->Holding.store(false, std::memory_order_relaxed);
      break;
    }
    F->Holding.store(false);
    if (!F->InboxPending()) break;
    F->Holding.store(true);
    SettleQuietly();
  }
  Guard.unlock();
}

// Runs the task and then, while the limit allows, the queued ones after it on the same work item:
// one hand-over to the system pool serves many tasks. A worker that finds the queue empty waits a
// while for the next task before it gives its thread back.
void TZCLTaskDispatcher::ExecuteTask(TZCLTask* Task) {
  TIdleWorker idle;
  idle.Thread = Task->FWorkerThreadId;  // set by Begin
  TReleaseScope releases;
  while (Task) {
    try {
      ExecuteAtPriority(Task);
    } catch (...) {
      ReportTaskException(std::current_exception());
    }
    try {
      Task->Complete();
    } catch (...) {
      ReportTaskException(std::current_exception());
    }
    // Waiters make the event under the lock while the task is active; after that nobody does.
    std::shared_ptr<TZCLEvent> event;
    TZCLTask* next;
    bool enlisted = false;
    {
      auto guard = Hold();
      F->Active.erase(std::find(F->Active.begin(), F->Active.end(), Task));
      if (Task->FEvent) event = std::move(Task->FEvent);
      F->DrainInbox();
      // The next task is active before this one's waiters are released.
      next = F->TakeNext(idle.Thread);
      if (next) {
        if (!F->IsFull()) SettleQuietly();
      } else if (!F->Stopping && F->Spinning < F->MaxSpinning) {
        // Waiting starts here, so that a task handed in meanwhile needs no second round on the lock.
        idle.Task.store(nullptr, std::memory_order_relaxed);
        idle.Released.store(false, std::memory_order_relaxed);
        idle.Sleeping = false;
        F->Idle.push_back(&idle);
        ++F->Spinning;
        enlisted = true;
      }
      F->PublishSaturated();
      F->PublishStarted();
      F->PublishEnded();
      Release(guard);
    }
    Free(Task);
    if (event) event->Signal();
    if (!next) releases.Flush();
    Task = next ? next : AwaitTask(idle, enlisted);
  }
}

// Low tasks run under SCHED_IDLE on a thread of their own that ends with them: a thread of an
// ordinary user cannot leave SCHED_IDLE again (that takes CAP_SYS_NICE or an RLIMIT_NICE of 20), so
// a worker lowered for one would run every later task and work item of its thread at idle priority.
// The others run on the worker, under the policy the pool's threads keep. Where no thread can be
// made, a Low task runs on the worker as the others do.
void TZCLTaskDispatcher::ExecuteAtPriority(TZCLTask* Task) {
  if (Task->GetPriority() != TZCLTaskPriority::Low) {
    Task->Execute();
    return;
  }
  // GetCurrentTask finds the task by the thread that runs it.
  auto setThread = [&](TThreadID Thread) {
    auto guard = LockTasks(F->Lock);
    Task->FWorkerThreadId = Thread;
  };
  const TThreadID worker = GetCurrentThreadId();
  std::exception_ptr error;
  try {
    std::thread([&] {
      sched_param param{};
      sched_setscheduler(0, SCHED_IDLE, &param);
      setThread(GetCurrentThreadId());
      try {
        Task->Execute();
      } catch (...) {
        error = std::current_exception();
      }
    }).join();
  } catch (const std::system_error&) {
    setThread(worker);
    Task->Execute();
    return;
  }
  setThread(worker);
  if (error) std::rethrow_exception(error);
}

TWaitResult TZCLTaskDispatcher::CancelCore(TObjHandle Handle, Cardinal Timeout) {
  if (Handle == 0) return wrAbandoned;
  TZCLTask* canceled = nullptr;
  bool running = false, withdrawn = false;
  std::shared_ptr<TZCLEvent> event;
  {
    std::lock_guard guard(F->Lock);
    SettleQuietly();
    const TQueuedAt queued = F->Find(Handle);
    if (queued.Level >= 0) {
      canceled = F->Take(queued);
      F->PublishEnded();
    } else {
      for (auto it = F->Active.begin(); it != F->Active.end(); ++it)
        if (TZCLTask* task = *it; task->FHandle == Handle) {
          task->FCanceled.store(true, std::memory_order_release);
          if (Timeout != 0 && task->FWorkerThreadId == 0) {
            // Its work item has not begun it (a new thread may take a while to start): a canceler
            // that would wait ends it here, as a queued one, instead of waiting for that thread.
            canceled = task;
            withdrawn = true;
            event = std::move(task->FEvent);
            F->Active.erase(it);
            F->Withdrawn.push_back(Handle);
            SettleQuietly();
            F->PublishSaturated();
            F->PublishStarted();
            F->PublishEnded();
            break;
          }
          running = true;
          if (Timeout != 0) {
            if (!task->FEvent) task->FEvent = std::make_shared<TZCLEvent>(true, false);
            event = task->FEvent;
          }
          break;
        }
    }
  }
  if (canceled) {
    // Completed outside the lock: a completion that waits for the main thread must not hold it.
    {
      TObjectHolder<TZCLTask> task(canceled);
      task->FCanceled.store(true, std::memory_order_release);
      if (!withdrawn) {
        task->Complete();
        return wrSignaled;
      }
      // As its worker would have: an error is reported, and the waiters are let go all the same.
      try {
        task->Complete();
      } catch (...) {
        ReportTaskException(std::current_exception());
      }
    }
    if (event) event->Signal();
    return wrSignaled;
  }
  TWaitResult result = running ? wrTimeout : wrAbandoned;
  if (event) result = WaitForSyncObject(event->GetHandle(), Timeout);
  if (IsMainThread()) ::CheckSynchronize(0);
  return result;
}

bool TZCLTaskDispatcher::Cancel(TObjHandle Handle, bool WaitFor) {
  return CancelCore(Handle, WaitFor ? INFINITE : 0) != wrError;
}

void TZCLTaskDispatcher::CancelAll(bool WaitFor) {
  std::vector<TObjHandle> handles;
  {
    std::lock_guard guard(F->Lock);
    SettleQuietly();
    handles.reserve(F->QueuedCount + F->Active.size());
    // The last to start first.
    for (const auto& queue : F->Queues)
      for (auto it = queue.rbegin(); it != queue.rend(); ++it) handles.push_back(it->Handle);
    for (auto it = F->Active.rbegin(); it != F->Active.rend(); ++it) handles.push_back((*it)->FHandle);
  }
  for (TObjHandle handle : handles) Cancel(handle, false);
  while (WaitFor) {
    TObjHandle first;
    {
      std::lock_guard guard(F->Lock);
      if (F->Active.empty()) break;
      first = F->Active.front()->FHandle;
    }
    Cancel(first, true);
  }
}

bool TZCLTaskDispatcher::WaitFor(TObjHandle Handle) {
  if (Handle == 0) return true;
  // The inbox seen empty, no handle below the lowest the pool holds is held: what it ran has ended
  // (and is seen as ended after this load).
  if (F->Inbox.load(std::memory_order_acquire) == nullptr) {
    if (Handle < F->EndedBelow.load(std::memory_order_acquire)) return true;
    // A task that started already and is short ends sooner than the lock and an event take: the
    // bound is watched a while first, which also keeps waiters off the lock the workers need.
    // The looks back off: each one makes the worker's next store of the bound fetch its line back.
    if (Handle < F->StartedBelow.load(std::memory_order_acquire)) {
      const auto until = std::chrono::steady_clock::now() + WaiterSpin;
      for (unsigned pauses = 16;; pauses = std::min(2 * pauses, 64u)) {
        if (Handle < F->EndedBelow.load(std::memory_order_acquire)) return true;
        if (std::chrono::steady_clock::now() >= until) break;
        // Another thread ready to run, such as the worker on a busy machine, gets the processor first.
        std::this_thread::yield();
        for (unsigned i = 0; i < pauses; ++i) {
#if defined(__x86_64__) || defined(__i386__)
          __builtin_ia32_pause();
#endif
        }
      }
    }
  }
  std::shared_ptr<TZCLEvent> event;
  {
    auto guard = LockTasks(F->Lock);
    Settle();
    const TQueuedAt queued = F->Find(Handle);
    if (queued.Level >= 0) StartTask(queued);  // a waiter never waits for a task that cannot start
    for (TZCLTask* task : F->Active)
      if (task->FHandle == Handle) {
        if (!task->FEvent) task->FEvent = std::make_shared<TZCLEvent>(true, false);
        event = task->FEvent;
        break;
      }
  }
  if (!event) return true;
  // A short task ends sooner than a sleep and a wake-up take: a while of looking comes first.
  const auto until = std::chrono::steady_clock::now() + WaiterSpin;
  while (!event->GetHandle()->GetWaitable().IsSet() && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  const TWaitResult result = WaitForSyncObject(event->GetHandle(), INFINITE);
  return result == wrSignaled || result == wrAbandoned;
}

TZCLTask* TZCLTaskDispatcher::GetCurrentTask() {
  const TThreadID self = GetCurrentThreadId();
  std::lock_guard guard(F->Lock);
  for (TZCLTask* task : F->Active)
    if (task->FWorkerThreadId == self) return task;
  return nullptr;
}

void TZCLTaskDispatcher::RunInCurrentThread(TZCLTask* Task) {
  if (!Task) return;
  std::exception_ptr error;
  try {
    Task->Execute();
  } catch (...) {
    error = std::current_exception();
  }
  try {
    Task->Complete();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  Free(Task);
  if (error) std::rethrow_exception(error);
}

void TZCLTaskDispatcher::SetMaxActiveTasks(Integer N) {
  {
    std::lock_guard guard(F->Lock);
    F->Limit = F->BaseLimit = std::max<Integer>(N, 1);
  }
  ProcessQueue();
}

Integer TZCLTaskDispatcher::GetMaxActiveTasks() {
  std::lock_guard guard(F->Lock);
  return F->Limit;
}

void TZCLTaskDispatcher::SetUseCpuUsageMonitor(bool Value) {
  if (!IsMainThread()) throw EInvalidOperation(u"SetUseCpuUsageMonitor must be called from MainThread");
  if (Value == UseCpuUsageMonitor()) return;
  if (Value) {
    TThread::GetCPUUsage(F->PrevTimes);
    F->Monitor = Create<TZCLTimer>(TNotifyEvent(this, &TZCLTaskDispatcher::CpuUsageMonitorTick), 1000u, true, false);
  } else {
    Free(F->Monitor);
    F->Monitor = nullptr;
  }
}

bool TZCLTaskDispatcher::UseCpuUsageMonitor() const { return F->Monitor != nullptr; }

void TZCLTaskDispatcher::CpuUsageMonitorTick(TObject*) { AddCpuUsageSample(TThread::GetCPUUsage(F->PrevTimes)); }

void TZCLTaskDispatcher::AddCpuUsageSample(Integer Percent) {
  {
    std::lock_guard guard(F->Lock);
    F->DrainInbox();
    std::copy_backward(F->History, F->History + 9, F->History + 10);
    F->History[0] = Percent;
    F->SampleCount = std::min<Integer>(F->SampleCount + 1, 10);
    if (F->SampleCount < 10) return;
    Integer sum = 0;
    for (Integer sample : F->History) sum += sample;
    const Integer average = sum / 10;
    Integer target = F->BaseLimit;
    if (F->QueuedCount != 0) {
      target = static_cast<Integer>(F->Active.size());
      if (average <= 80)
        ++target;
      else if (average >= 95)
        --target;
    }
    target = std::clamp<Integer>(target, F->BaseLimit, std::max<Integer>(F->BaseLimit, CPUCount() * 8));
    if (target == F->Limit) return;
    F->Limit = target;
    F->SampleCount = 0;
  }
  ProcessQueue();
}

Integer TZCLTaskDispatcher::GetActiveCount() {
  std::lock_guard guard(F->Lock);
  SettleQuietly();
  return static_cast<Integer>(F->Active.size());
}

Integer TZCLTaskDispatcher::GetQueuedCount() {
  std::lock_guard guard(F->Lock);
  SettleQuietly();
  return static_cast<Integer>(F->QueuedCount);
}

String TZCLTaskDispatcher::ToString() {
  std::lock_guard guard(F->Lock);
  SettleQuietly();
  String text = Format(u"Active: %d", {static_cast<Integer>(F->Active.size())});
  if (F->QueuedCount != 0) text += Format(u" (Pending: %d)", {static_cast<Integer>(F->QueuedCount)});
  return text;
}

namespace {
TZCLTaskDispatcher* GDispatcher = nullptr;
std::mutex GDispatcherLock;
}  // namespace

TZCLTaskDispatcher* TaskDispatcher() {
  std::lock_guard guard(GDispatcherLock);
  if (!GDispatcher) {
    // The monitor refuses other threads than the main thread; then no pool is made.
    auto dispatcher = std::make_unique<TZCLTaskDispatcher>();
    dispatcher->SetUseCpuUsageMonitor(true);
    GDispatcher = dispatcher.release();
  }
  return GDispatcher;
}

TZCLTaskDispatcher* TaskDispatcherIfExists() {
  std::lock_guard guard(GDispatcherLock);
  return GDispatcher;
}

void FreeTaskDispatcher() {
  TZCLTaskDispatcher* dispatcher;
  {
    std::lock_guard guard(GDispatcherLock);
    dispatcher = GDispatcher;
    GDispatcher = nullptr;
  }
  delete dispatcher;
}

// ---- groups ----------------------------------------------------------------------------------------

TZCLTaskGroup::TZCLTaskGroup() : FEvent(std::make_unique<TZCLEvent>(true, true)) {}

TZCLTaskGroup::~TZCLTaskGroup() { Cancel(true); }

void TZCLTaskGroup::Initialize() {
  Cancel(true);
  FEvent->Reset();
  FHandles.clear();
  FPendingCount.store(1);
}

void TZCLTaskGroup::AddTask(TZCLTask* Task) {
  FPendingCount.fetch_add(1);
  FHandles.push_back(TaskDispatcher()->RunCore(
      Task, TZCLThreadCallback{TThreadMethod(this, &TZCLTaskGroup::TaskCompleted)}, TZCLThreadCallMode::Direct));
}

void TZCLTaskGroup::TaskCompleted() {
  if (FPendingCount.fetch_sub(1) != 1) return;
  if (OnComplete.Assigned()) OnComplete(this);
  FEvent->Signal();
}

void TZCLTaskGroup::Run(bool WaitFor) {
  TaskCompleted();
  if (WaitFor) this->WaitFor();
}

void TZCLTaskGroup::Cancel(bool WaitFor) {
  for (auto it = FHandles.rbegin(); it != FHandles.rend(); ++it) TaskDispatcher()->Cancel(*it, false);
  if (WaitFor) this->WaitFor();
}

void TZCLTaskGroup::WaitFor() { FEvent->WaitFor(INFINITE); }
