/*
 * Starts and ends threads, and carries calls from them to the main thread. A call made elsewhere
 * becomes a TSyncRecord in one queue guarded by GSyncLock; WakeMainThread then announces it, and
 * CheckSynchronize pops the records in order and runs them with the lock released. A blocking
 * caller keeps its record on its own stack and sleeps on GSyncDone until Done is set, while a
 * queued call's record lives on the heap and is deleted by whoever takes it off the queue.
 * ThreadsInitialization has to run first, on the thread that is to be the main one; after
 * ThreadsFinalization, Enqueue raises EThread.
 */
#include "rtl/RTL.Threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

TThreadID MainThreadID = 0;
std::atomic<bool> IsMultiThread{false};

TThreadID GetCurrentThreadId() {
  // The kernel is asked once per thread; later calls read the cached id.
  thread_local const TThreadID id = static_cast<TThreadID>(::syscall(SYS_gettid));
  return id;
}

// Until ThreadsInitialization sets MainThreadID it is 0 and no thread counts as the main one.
bool IsMainThread() { return MainThreadID != 0 && GetCurrentThreadId() == MainThreadID; }

namespace {
// Signalled whenever the main thread has new work; consumed by the main thread's waits.
constinit detail::TWaitable GSyncEvent(false, false);

void DefaultWakeMainThread() { GSyncEvent.Set(); }

void DefaultQueuedCallExceptionHandler(std::exception_ptr Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Exception in a queued call: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Exception in a queued call\n");
  }
}

// One Synchronize or Queue call.
struct TSyncRecord {
  TSyncRecord(TThread* AThread, TThreadProcedure AProc, bool ASynchronous)
      : Thread(AThread), Proc(std::move(AProc)), Synchronous(ASynchronous) {}
  // Only compared, never dereferenced, so it may be null.
  TThread* Thread;  // not owned; for RemoveQueuedEvents
  TThreadProcedure Proc;
  // Set only by the ForceQueue overload for methods; it stays empty for calls made from a
  // procedure and for Synchronize.
  TThreadMethod Method;  // the method Proc calls, when made from one; for RemoveQueuedEvents
  bool Synchronous;
  // Synchronous calls: set by the main thread once the call ran, under GSyncLock.
  bool Done = false;
  std::exception_ptr Error;
};

// Guards the queue pointer, the queue's contents, and Done and Error of synchronous records.
std::mutex GSyncLock;
// Shared by all blocked callers, so it is signalled with notify_all and each caller checks its own
// record's Done.
std::condition_variable GSyncDone;
std::deque<TSyncRecord*>* GSyncQueue = nullptr;  // exists between the unit's initialization and finalization

void Enqueue(TSyncRecord* Record) {
  {
    std::lock_guard lock(GSyncLock);
    if (!GSyncQueue) {
      // A heap record is owned here even on failure; a synchronous one lies on the caller's stack
      // and must not be deleted.
      if (!Record->Synchronous) delete Record;
      throw EThread(u"The main thread does not take calls: the run-time library is not initialized");
    }
    GSyncQueue->push_back(Record);
  }
  // Called after the lock is released: the hook is replaceable and may itself reach code that
  // takes GSyncLock, which is not recursive.
  WakeMainThread();
}

// Runs without GSyncLock, so Proc may queue further calls or remove queued ones.
void RunRecord(TSyncRecord* Record) {
  std::exception_ptr error;
  try {
    Record->Proc();
  } catch (...) {
    error = std::current_exception();
  }
  if (Record->Synchronous) {
    std::lock_guard lock(GSyncLock);
    Record->Error = std::move(error);  // the caller holds the only reference from here
    // The caller can see Done only once this lock is released. After that its stack frame, and the
    // record in it, may be gone, so nothing later may touch Record.
    Record->Done = true;
    GSyncDone.notify_all();
    return;  // the waiting caller owns the record
  }
  // Deleted before the handler runs, so what Proc captured is released even if the handler throws.
  delete Record;
  if (error) QueuedCallExceptionHandler(error);
}

// Objects standing for threads TThread did not create.
class TExternalThread : public TThread {
 public:
  TExternalThread() : TThread(TExternalTag{}) {}

 protected:
  // Needed only because the base method is pure virtual; Start refuses external objects, so no
  // thread runs it.
  void Execute() override {}
};

// Set by Run in threads that TThread starts, and by GetCurrentThread in others, where
// GExternalThread owns the object and frees it at the thread's end.
thread_local TThread* GCurrentThread = nullptr;
thread_local TObjectHolder<TExternalThread> GExternalThread;
}  // namespace

void (*WakeMainThread)() = DefaultWakeMainThread;
void (*ServeMainThreadWait)() = nullptr;
void (*QueuedCallExceptionHandler)(std::exception_ptr Error) = DefaultQueuedCallExceptionHandler;

bool CheckSynchronize(int TimeoutMs) {
  if (!IsMainThread())
    throw EThread(u"CheckSynchronize called from thread %d, which is not the main thread", {GetCurrentThreadId()});
  {
    std::lock_guard lock(GSyncLock);
    if (!GSyncQueue) return false;
    // Work is already pending, so the wait below is skipped.
    if (!GSyncQueue->empty()) TimeoutMs = 0;
  }
  if (TimeoutMs > 0) {
    const detail::TWaitable* event = &GSyncEvent;
    detail::WaitForWaitables(&event, 1, false, static_cast<Cardinal>(TimeoutMs), nullptr);
  }
  // Reset before the queue is drained: a call added later sets the event again, at worst causing a
  // wake-up that finds nothing. Resetting after the loop could erase the signal of a call that
  // arrived just after the last look.
  GSyncEvent.Reset();
  bool ran = false;
  // Calls queued while the queue runs run in the same pass.
  for (;;) {
    TSyncRecord* record;
    {
      std::lock_guard lock(GSyncLock);
      // The queue pointer is tested again on each turn because the lock was released while the
      // last call ran.
      if (!GSyncQueue || GSyncQueue->empty()) break;
      record = GSyncQueue->front();
      GSyncQueue->pop_front();
    }
    ran = true;
    RunRecord(record);
  }
  return ran;
}

TWaitResult WaitForMainThreadServing(std::initializer_list<TWaitableObject*> Objects, bool WaitAll, Cardinal Timeout,
                                     TWaitableObject** SignaledObj) {
  return WaitForMainThreadServing(Objects.begin(), Objects.size(), WaitAll, Timeout, SignaledObj);
}

TWaitResult WaitForMainThreadServing(TWaitableObject* const* Objects, size_t Count, bool WaitAll, Cardinal Timeout,
                                     TWaitableObject** SignaledObj) {
  return WaitForMainThreadServing(Objects, Count, WaitAll, Timeout, SignaledObj, nullptr);
}

TWaitResult WaitForMainThreadServing(TWaitableObject* const* Objects, size_t Count, bool WaitAll, Cardinal Timeout,
                                     TWaitableObject** SignaledObj, void (*Serve)()) {
  if (!IsMainThread()) return WaitForMultipleObjects(Objects, Count, WaitAll, Timeout, SignaledObj);
  if (SignaledObj) *SignaledObj = nullptr;
  std::vector<const detail::TWaitable*> waitables(Count);
  for (size_t i = 0; i < Count; ++i) {
    // A null entry fails the whole call before any waiting starts.
    if (!Objects[i]) return wrError;
    waitables[i] = &Objects[i]->GetWaitable();
  }
  // Served at least every ServeIntervalMs even when no wake-up arrives (a wake hook that does
  // not chain to ours, a send that did not wake us).
  constexpr Cardinal ServeIntervalMs = 100;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    Cardinal remaining = Timeout;
    if (Timeout != INFINITE) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      // Time spent serving calls counts against Timeout. Once it is used up, the objects are still
      // polled one last time with 0, so one signalled during the serving is reported.
      remaining = elapsed >= Timeout ? 0 : Timeout - static_cast<Cardinal>(elapsed);
    }
    // With Timeout 250 and no wake-ups the slices are about 100, 100 and 50. The first two are
    // shorter than what remains, so their timeouts only lead to serving; the last equals it, and
    // its wrTimeout is returned.
    const Cardinal slice = std::min(remaining, ServeIntervalMs);
    int index = -1;
    const TWaitResult result = detail::WaitForWaitables(waitables.data(), Count, WaitAll, slice, &index, &GSyncEvent);
    // GSyncEvent is passed after the objects and reported as index Count: with two objects, 0 and
    // 1 are theirs and 2 is the wake-up.
    const bool woken = result == wrSignaled && index == static_cast<int>(Count);
    if (woken || (result == wrTimeout && slice < remaining)) {
      // Woken for the main thread's work, or a slice passed: serve, then wait again.
      if (Serve)
        Serve();
      else
        CheckSynchronize(0);
      if (ServeMainThreadWait) ServeMainThreadWait();
      continue;
    }
    if (SignaledObj && index >= 0 && static_cast<size_t>(index) < Count) *SignaledObj = Objects[index];
    return result;
  }
}

// A plain sleep: on the main thread no Synchronize or Queue calls are served meanwhile.
void Sleep(Cardinal Milliseconds) {
  if (Milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

Integer CPUCount() {
  cpu_set_t set;
  // Counts the processors in the affinity mask, so a process confined to 4 of 16 gets 4. If the
  // mask cannot be read, the hardware count is used, raised to 1 because it may be reported as 0.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return static_cast<Integer>(std::max(1u, std::thread::hardware_concurrency()));
}

// --- TThread ---------------------------------------------------------------------------------

namespace detail {
struct TThreadJoin {
  // Lets several threads wait for the same thread; see Join.
  std::mutex Lock;
  std::thread Thread;
};

struct TThreadStart {
  static void Run(TThread* Thread) { Thread->Run(); }
};
}  // namespace detail

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended), FJoin(new detail::TThreadJoin) {}

// Has to be constructed on the thread it stands for, since it takes the caller's id. FJoin stays
// null, so other methods test FExternalThread before they use it.
TThread::TThread(TExternalTag) : FCreateSuspended(false), FStarted(true), FExternalThread(true) {
  FThreadID = GetCurrentThreadId();
}

TThread::~TThread() {
  if (!FExternalThread) {
    // BeforeDestruction normally joined the thread already, and then nothing is joinable here.
    if (FStarted && FJoin->Thread.joinable()) {
      if (GCurrentThread == this) {
        // A thread cannot join itself, and destroying a std::thread that is still joinable ends
        // the program.
        FJoin->Thread.detach();  // a thread freeing itself (FreeOnTerminate)
      } else {
        Terminate();
        // WaitFor may throw, and no exception should leave a destructor; Join below still waits
        // for the thread.
        try {
          WaitFor();
        } catch (...) {
        }
        Join();
      }
    }
    // Queued calls made for this thread may use the object, so they are dropped. A call queued
    // shortly before the thread frees itself may therefore never run.
    RemoveQueuedEvents(this);
    delete FJoin;
  }
  if (GCurrentThread == this) GCurrentThread = nullptr;
}

void TThread::AfterConstruction() {
  inherited::AfterConstruction();
  // Starting from the constructor would let Execute run before the derived part of the object
  // exists.
  if (!FCreateSuspended && !FExternalThread) Start();
}

// Stops the thread before the destructors of derived classes run, since Execute may use them.
void TThread::BeforeDestruction() {
  // From here on Start does nothing, so an object being destroyed cannot get a new thread.
  FDestroying = true;
  if (!FExternalThread && FStarted && GCurrentThread != this && FJoin->Thread.joinable()) {
    Terminate();
    try {
      WaitFor();
    } catch (...) {
    }
    Join();
  }
  inherited::BeforeDestruction();
}

void TThread::Start() {
  if (FDestroying) return;
  if (FStarted || FExternalThread) throw EThread(u"Cannot call Start on a running or suspended thread");
  FStarted = true;
  IsMultiThread = true;
  try {
    FJoin->Thread = std::thread(detail::TThreadStart::Run, this);
  } catch (const std::system_error& e) {
    // Undone so that the destructor does not take the object for a running thread and Start may be
    // tried again.
    FStarted = false;
    throw EThread(u"Thread creation error: %s", {SysErrorMessage(e.code().value())});
  }
  // ThreadID is the new thread's own kernel id, so wait until it is known.
  while (FThreadID.load(std::memory_order_acquire) == 0) std::this_thread::yield();
}

void TThread::Run() {
  GCurrentThread = this;
  // The release store pairs with the acquire load on which Start spins.
  FThreadID.store(GetCurrentThreadId(), std::memory_order_release);
  // Applies a priority chosen before Start, which SetPriority could only store.
  ApplyPriority();
  // A thread terminated before it got here skips Execute but still goes through DoTerminate.
  if (!GetTerminated()) {
    try {
      Execute();
    } catch (...) {
      FFatalException = std::current_exception();
    }
  }
  // Read once, before OnTerminate: a handler that changes FreeOnTerminate no longer affects how
  // this thread ends.
  const bool freeThread = FFreeOnTerminate;
  FFinished.store(true, std::memory_order_release);
  try {
    DoTerminate();
  } catch (...) {
    // An exception from Execute takes precedence over one from OnTerminate.
    if (!FFatalException) FFatalException = std::current_exception();
  }
  if (freeThread) {
    // The destructor runs on this thread and detaches it. The object is gone afterwards, so FDone
    // must not be touched.
    Free(this);
    return;
  }
  // Set after DoTerminate, so WaitFor returns only when the OnTerminate handler is over.
  FDone.SetEvent();
}

void TThread::Join() {
  // Of two waiters the first joins; the second blocks here, then finds nothing joinable. Joining
  // twice would throw.
  std::lock_guard lock(FJoin->Lock);
  if (FJoin->Thread.joinable()) FJoin->Thread.join();
}

void TThread::DoTerminate() {
  // Blocks the ending thread until the main thread has served the call. An exception from the
  // handler comes back through Synchronize, and Run stores it.
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::Terminate() {
  // Nothing is interrupted: Execute has to poll GetTerminated. The flag is set first so that an
  // Execute woken by TerminatedSet already sees it.
  FTerminated.store(true, std::memory_order_release);
  TerminatedSet();
}

Cardinal TThread::WaitFor() {
  if (FExternalThread) throw EThread(u"Cannot call WaitFor on an external thread");
  if (GCurrentThread == this) throw EThread(u"A thread cannot wait for itself");
  if (!FStarted) throw EThread(u"Cannot call WaitFor on a thread that was never started");
  if (FFreeOnTerminate) throw EThread(u"Cannot call WaitFor on a thread that frees itself");
  // Joining at once would block the main thread without serving calls, and a worker inside
  // Synchronize would never end. After FDone the join has only the tail of Run to wait for.
  FDone.WaitFor(INFINITE, true);
  Join();
  return FReturnValue;
}

void TThread::SetPriority(TThreadPriority Value) {
  FPriority = Value;
  // Before Start the value is only stored. After the end it is not applied, because the kernel may
  // have given the id to another thread.
  if (FExternalThread || (FStarted && !GetFinished())) ApplyPriority();
}

void TThread::ApplyPriority() {
  const TThreadID tid = GetThreadID();
  if (tid == 0) return;
  // Indexed by TThreadPriority: tpHigher is 4 and gives -5. The entry for tpIdle is not read, as
  // that priority takes the SCHED_IDLE branch.
  static constexpr int niceLevels[] = {19, 10, 5, 0, -5, -10, -15};
  // Failures are ignored: raising the priority needs a privilege most processes lack.
  sched_param param{};
  const TThreadPriority priority = FPriority.load();
  if (priority == tpIdle) {
    if (tid == GetCurrentThreadId()) pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    else sched_setscheduler(static_cast<pid_t>(tid), SCHED_IDLE, &param);
  } else {
    // Leaves SCHED_IDLE first, so that the nice level set next takes its normal effect.
    if (sched_getscheduler(static_cast<pid_t>(tid)) == SCHED_IDLE)
      sched_setscheduler(static_cast<pid_t>(tid), SCHED_OTHER, &param);
    // On Linux the nice level belongs to a single thread, so passing a thread id leaves the other
    // threads alone.
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceLevels[priority]);
  }
}

TThread* TThread::GetCurrentThread() {
  if (GCurrentThread) return GCurrentThread;
  GExternalThread.Reset(Create<TExternalThread>());
  GCurrentThread = GExternalThread.Get();
  return GCurrentThread;
}

void TThread::Synchronize(TThread* AThread, TThreadProcedure Proc) {
  if (!Proc) return;
  // The call runs at once, ahead of calls still in the queue; queueing it would make the main
  // thread wait for itself.
  if (IsMainThread()) {
    Proc();
    return;
  }
  TSyncRecord record{AThread, std::move(Proc), true};
  Enqueue(&record);
  std::unique_lock lock(GSyncLock);
  // The predicate matters: the wait also ends when other callers' records are done, or spuriously.
  GSyncDone.wait(lock, [&] { return record.Done; });
  if (record.Error) std::rethrow_exception(record.Error);
}

void TThread::Queue(TThread* AThread, TThreadProcedure Proc) {
  if (!Proc) return;
  // Here an exception goes straight to the caller and not to QueuedCallExceptionHandler.
  if (IsMainThread()) {
    Proc();
    return;
  }
  ForceQueue(AThread, std::move(Proc));
}

void TThread::ForceQueue(TThread* AThread, TThreadProcedure Proc) {
  if (!Proc) return;
  Enqueue(new TSyncRecord{AThread, std::move(Proc), false});
}

namespace {
// Matches runs under GSyncLock, so it must not queue or remove calls itself.
void RemoveQueued(const std::function<bool(const TSyncRecord&)>& Matches) {
  std::vector<TSyncRecord*> dropped;
  {
    std::lock_guard lock(GSyncLock);
    if (!GSyncQueue) return;
    // Synchronous calls stay: their callers are blocked until they ran.
    std::erase_if(*GSyncQueue, [&](TSyncRecord* record) {
      if (record->Synchronous || !Matches(*record)) return false;
      dropped.push_back(record);
      return true;
    });
  }
  for (TSyncRecord* record : dropped) delete record;  // outside the lock: Proc may hold anything
}

TThreadProcedure CallMethod(TThreadMethod Method) {
  // An empty procedure is caught by the callers' null test; a lambda around an empty method would
  // pass it and fail when run.
  if (!Method) return nullptr;
  return [Method] { Method(); };
}
}  // namespace

void TThread::RemoveQueuedEvents(TThread* AThread) {
  RemoveQueued([&](const TSyncRecord& record) { return record.Thread == AThread; });
}

void TThread::RemoveQueuedEvents(TThreadMethod Method) {
  // Records made from procedures have an empty Method, which an empty argument could match.
  if (!Method) return;
  RemoveQueued([&](const TSyncRecord& record) { return record.Method == Method; });
}

void TThread::RemoveQueuedEvents(TThread* AThread, TThreadMethod Method) {
  RemoveQueued([&](const TSyncRecord& record) { return record.Thread == AThread && record.Method == Method; });
}

void TThread::Synchronize(TThread* AThread, TThreadMethod Method) { Synchronize(AThread, CallMethod(Method)); }

void TThread::Queue(TThread* AThread, TThreadMethod Method) {
  if (!Method) return;
  if (IsMainThread()) {
    Method();
    return;
  }
  ForceQueue(AThread, Method);
}

void TThread::ForceQueue(TThread* AThread, TThreadMethod Method) {
  if (!Method) return;
  auto* record = new TSyncRecord(AThread, CallMethod(Method), false);
  // Set before Enqueue, because afterwards the main thread may run and delete the record at any
  // moment.
  record->Method = Method;
  Enqueue(record);
}

void TThread::NameThreadForDebugging(const String& ThreadName, TThreadID ThreadID) {
  std::string name = StringToUTF8(ThreadName);
  if (name.size() > 15) {
    // Linux allows 15 bytes plus the terminator. For 14 ASCII letters followed by a two-byte
    // character, the cut leaves that character's first byte; the last test below removes it, and
    // 14 bytes remain.
    name.resize(15);
    // Do not leave half a UTF-8 sequence behind.
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
    if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80)) name.pop_back();
  }
  if (ThreadID == 0 || ThreadID == GetCurrentThreadId()) {
    pthread_setname_np(pthread_self(), name.c_str());
    return;
  }
  // Another thread of this process is named through /proc; if its file cannot be opened, the call
  // does nothing.
  std::ofstream comm("/proc/self/task/" + std::to_string(ThreadID) + "/comm");
  if (comm) comm << name;
}

UInt64 TThread::GetTickCount64() {
  return static_cast<UInt64>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Keeps the low bits that fit a Cardinal, so the value wraps. An unsigned difference of two
// readings stays right across one wrap.
Cardinal TThread::GetTickCount() { return static_cast<Cardinal>(GetTickCount64()); }

namespace detail {
bool ParseProcStat(std::string_view Text, TSystemTimes& Times) {
  // The space matters: it rejects the per-processor lines such as "cpu0".
  if (Text.substr(0, 4) != "cpu ") return false;
  Text.remove_prefix(4);
  // user nice system idle iowait irq softirq steal ...
  UInt64 fields[8] = {};
  int count = 0;
  size_t pos = 0;
  while (count < 8) {
    while (pos < Text.size() && Text[pos] == ' ') ++pos;
    if (pos >= Text.size() || Text[pos] < '0' || Text[pos] > '9') break;
    UInt64 value = 0;
    while (pos < Text.size() && Text[pos] >= '0' && Text[pos] <= '9') {
      const UInt64 digit = static_cast<UInt64>(Text[pos] - '0');
      // Tested before multiplying, so a number too large for UInt64 is refused instead of
      // wrapping.
      if (value > (UINT64_MAX - digit) / 10) return false;
      value = value * 10 + digit;
      ++pos;
    }
    fields[count++] = value;
  }
  // The first four fields are required; later ones that are absent count as 0. Times is written
  // only past this point.
  if (count < 4) return false;
  // iowait counts as idle; irq, softirq and steal as kernel time.
  Times.UserTime = fields[0];
  Times.NiceTime = fields[1];
  // For "cpu  10 2 3 80 5 1 1 0" the kernel time is 3+1+1+0 = 5 and the idle time 80+5 = 85.
  Times.KernelTime = fields[2] + fields[5] + fields[6] + fields[7];
  Times.IdleTime = fields[3] + fields[4];
  return true;
}
}  // namespace detail

bool TThread::GetSystemTimes(TSystemTimes& SystemTimes) {
  std::ifstream stat("/proc/stat");
  std::string line;
  if (!stat || !std::getline(stat, line)) return false;
  return detail::ParseProcStat(line, SystemTimes);
}

Integer TThread::GetCPUUsage(TSystemTimes& PrevSystemTimes) {
  TSystemTimes now;
  // On failure PrevSystemTimes keeps its old sample, so the next call covers the longer span.
  if (!GetSystemTimes(now)) return 0;
  const auto busy = [](const TSystemTimes& t) { return t.UserTime + t.NiceTime + t.KernelTime; };
  const TSystemTimes prev = PrevSystemTimes;
  PrevSystemTimes = now;
  // Counters only grow; anything else means the previous sample was not from this machine.
  if (busy(now) < busy(prev) || now.IdleTime < prev.IdleTime) return 0;
  const UInt64 busyDelta = busy(now) - busy(prev);
  const UInt64 totalDelta = busyDelta + (now.IdleTime - prev.IdleTime);
  if (totalDelta == 0) return 0;
  // If the busy time grew by 30 ticks and the idle time by 90, the answer is 30*100/120 = 25. A
  // zeroed previous sample gives the average since the counters began.
  return static_cast<Integer>(std::min<UInt64>(100, busyDelta * 100 / totalDelta));
}

namespace detail {
void ThreadsInitialization() {
  // Whichever thread calls this becomes the main thread; a queue that already exists is kept.
  MainThreadID = GetCurrentThreadId();
  std::lock_guard lock(GSyncLock);
  if (!GSyncQueue) GSyncQueue = new std::deque<TSyncRecord*>;
}

// Queued calls not run yet are dropped; callers still blocked in Synchronize get EThread.
void ThreadsFinalization() {
  std::vector<TSyncRecord*> dropped;
  {
    std::lock_guard lock(GSyncLock);
    if (!GSyncQueue) return;
    // Synchronous records live on their callers' stacks: answer them here, under the lock,
    // and never touch them again once a caller may have returned.
    for (TSyncRecord* record : *GSyncQueue) {
      if (record->Synchronous) {
        record->Error = std::make_exception_ptr(EThread(u"The main thread stopped taking calls"));
        record->Done = true;
      } else {
        dropped.push_back(record);
      }
    }
    delete GSyncQueue;
    // With the pointer null, Enqueue raises, CheckSynchronize answers False and a second
    // finalization returns early.
    GSyncQueue = nullptr;
    GSyncDone.notify_all();
  }
  // Deleted outside the lock, since destroying what a Proc captured may call back into functions
  // that take it.
  for (TSyncRecord* record : dropped) delete record;
}
}  // namespace detail
