/*
 * Implements a recursive user-mode lock, waits that keep the main thread responsive, tick
 * intervals, threads that can be ended while suspended or paused, and a parallel loop on the
 * system pool. The loop works through one shared state, which Initialize must create before Run is
 * called. Run publishes the procedure and a pending count and queues one work item per element.
 * The item that brings the count to zero signals an event, and Run then raises the kept error in
 * the caller.
 */
#include "zcl/base/ZCL.Threading.h"

#include "rtl/RTL.Threads.h"

TZCLCriticalSection::TZCLCriticalSection(TObject*, StringView) {}

void TZCLCriticalSection::Enter() {
  const Cardinal self = GetCurrentThreadId();
  // No other thread stores this thread's id, so a match proves ownership without looking at the
  // lock word.
  if (FOwnerThreadId.load(std::memory_order_acquire) != self) {
    bool yieldNext = true;
    for (;;) {
      // Set again on each round: a failed exchange writes the current value 1 into it, and the
      // next try would then swap 1 for 1 and succeed on a held lock.
      Integer expected = 0;
      if (FLock.compare_exchange_strong(expected, 1, std::memory_order_acquire)) break;
      Sleep(yieldNext ? 0 : 1);
      yieldNext = !yieldNext;
    }
    const Cardinal owner = FOwnerThreadId.load(std::memory_order_acquire);
    if (owner != 0) {
      FLock.store(0, std::memory_order_release);
      throw EInvalidOperation(u"Section is locked by %d", {static_cast<Int64>(owner)});
    }
    FOwnerThreadId.store(self, std::memory_order_release);
  }
  ++FRecursionCount;
}

void TZCLCriticalSection::Leave() {
  const Cardinal owner = FOwnerThreadId.load(std::memory_order_acquire);
  if (owner != GetCurrentThreadId()) throw EInvalidOperation(u"Section is not owned (%d)", {static_cast<Int64>(owner)});
  if (--FRecursionCount < 0) throw EInvalidOperation(u"Section.RecursionCount < 0");
  if (FRecursionCount == 0) {
    // The owner is cleared before the lock word. In the other order a new holder could still read
    // the old id in Enter and raise, or have its own id overwritten with 0.
    FOwnerThreadId.store(0, std::memory_order_release);
    FLock.store(0, std::memory_order_release);
  }
}

// ---- events, waits and threads ---------------------------------------------------------------------

#include <mutex>

#include "rtl/RTL.Exceptions.h"
#include "zcl/base/ZCL.Utils.Messaging.h"

TWaitResult WaitForSyncObject(TWaitableObject* Object, Cardinal Timeout) {
  if (!Object) return wrError;
  if (!IsMainThread()) return Object->WaitFor(Timeout);
  // An object that is already signalled returns without running any queued calls, and so does a
  // poll with Timeout 0.
  if (Object->WaitFor(0) == wrSignaled) return wrSignaled;
  if (Timeout == 0) return wrTimeout;
  // Serves the run-time library's calls, the library's own queue (the calls workers queue through
  // TZCLMainThread) and cross-thread sends, in slices of at most 100 ms.
  TWaitableObject* const objects[] = {Object};
  return WaitForMainThreadServing(objects, 1, false, Timeout, nullptr, [] { TZCLMainThread::CheckSynchronize(); });
}

bool IsTimeIntervalElapsedAt(Cardinal StartTick, Cardinal Interval, Cardinal Now) {
  if (Interval == 0 || Interval == INFINITE) return false;
  // With StartTick 0xFFFFFFF0 and Now 0x10 the result is 0xFFFFFFFF - 0xFFFFFFE0 = 31, where 32
  // ticks really passed.
  const Cardinal elapsed = Now >= StartTick ? Now - StartTick : 0xFFFFFFFFu - (StartTick - Now);
  return elapsed >= Interval;
}

bool IsTimeIntervalElapsed(Cardinal StartTick, Cardinal Interval) {
  return IsTimeIntervalElapsedAt(StartTick, Interval, TThread::GetTickCount());
}

bool IsTimeIntervalElapsedAndRestart(Cardinal& StartTick, Cardinal Interval) {
  const Cardinal now = TThread::GetTickCount();
  if (!IsTimeIntervalElapsedAt(StartTick, Interval, now)) return false;
  StartTick = now;
  return true;
}

void QueueWorkItem(void (*Proc)(void* Context), void* Context) {
  if (!::QueueWorkItem([Proc, Context] { Proc(Context); }, true)) RaiseLastOSError();
}

void TZCLThread::BeforeDestruction() {
  TThread::BeforeDestruction();
  Terminate();
}

void TZCLThread::Terminate() {
  if (GetTerminated()) return;
  // The flag first: a thread started only to end sees it at once.
  TThread::Terminate();
  if (!GetStarted() && !GetExternalThread()) Start();
}

TZCLPauseableThread::~TZCLPauseableThread() {
  // A paused body wakes, sees the terminated flag and ends before the base destructor waits.
  SetPaused(false);
}

// The event is signalled while the thread may run, so waiting on it passes at once unless paused.
void TZCLPauseableThread::SetPaused(bool Value) {
  if (Value)
    FPauseEvent.Reset();
  else
    FPauseEvent.Signal();
}

bool TZCLPauseableThread::WaitForUnpause(Cardinal Timeout) {
  if (GetTerminated()) return false;
  // Termination signals the event too, so a wake alone does not mean unpaused and the flag is read
  // again. A timeout also answers false.
  return FPauseEvent.WaitFor(Timeout) && !GetTerminated();
}

void TZCLPauseableThread::TerminatedSet() {
  TZCLThread::TerminatedSet();
  FPauseEvent.Signal();
}

namespace {

struct TOperationState {
  std::mutex Lock;  // one operation at a time in the process
  TZCLEvent Done{true, false};
  void (*Proc)(void*) = nullptr;
  std::atomic<Integer> Pending{0};
  std::mutex ErrorLock;
  std::exception_ptr FirstError;
};

TOperationState* GOperation = nullptr;

// An exception must not leave this procedure: the count would stay above zero and Run would wait
// forever.
void RunOperationItem(void* Item) {
  TOperationState& state = *GOperation;
  try {
    state.Proc(Item);
  } catch (...) {
    std::lock_guard guard(state.ErrorLock);
    if (!state.FirstError) state.FirstError = std::current_exception();
  }
  if (state.Pending.fetch_sub(1, std::memory_order_acq_rel) == 1) state.Done.Signal();
}

}  // namespace

void TZCLMultithreadedOperation::Initialize() {
  IsMultiThread.store(true);
  if (!GOperation) GOperation = new TOperationState();
}

void TZCLMultithreadedOperation::Finalize() {
  delete GOperation;
  GOperation = nullptr;
}

void TZCLMultithreadedOperation::Run(void* const* Items, Integer Count, void (*Proc)(void* Item)) {
  if (Count < 1 || !Proc) return;
  if (!GOperation) throw EInvalidOperation(u"The parallel operation state does not exist");
  TOperationState& state = *GOperation;
  // Held until all items finished. An item that called Run would wait for this lock while its own
  // operation waits for the item.
  std::lock_guard guard(state.Lock);
  state.Proc = Proc;
  state.FirstError = nullptr;
  // The full count is set before anything is queued, so early items cannot reach zero while later
  // ones are still being queued.
  state.Pending.store(Count);
  if (Count == 1) {
    RunOperationItem(Items[0]);
  } else {
    // The event is manual-reset and may still be signalled from an earlier run, in which case the
    // wait below would return at once.
    state.Done.Reset();
    std::exception_ptr queueError;
    Integer queued = 0;
    for (; queued < Count; ++queued) {
      try {
        QueueWorkItem(&RunOperationItem, Items[queued]);
      } catch (...) {
        // Kept rather than raised here, because queued items still use the shared state. With
        // Count 5 and a failure at index 3, two items are subtracted below; if the other three
        // have already finished, the caller signals.
        queueError = std::current_exception();
        break;
      }
    }
    // Items never queued count as done, so the wait ends once the queued ones finished.
    if (queued < Count && state.Pending.fetch_sub(Count - queued, std::memory_order_acq_rel) == Count - queued)
      state.Done.Signal();
    state.Done.WaitForNoSynchronize();
    // A queueing error takes precedence over an item's error.
    if (queueError) std::rethrow_exception(queueError);
  }
  if (state.FirstError) {
    std::exception_ptr error = state.FirstError;
    state.FirstError = nullptr;
    std::rethrow_exception(error);
  }
}
