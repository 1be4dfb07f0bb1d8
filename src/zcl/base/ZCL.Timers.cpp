/*
 * Calls timer events on the main thread from two sources. A timer that can start is registered
 * with the manager, which either sets a system timer on its hidden window or adds it to a list
 * watched by a thread with a fine clock. The thread sends its due timers to the same window, so
 * both kinds meet in the window procedure and go through one dispatch check. Setters that change a
 * timer remove it and register it again if it can start. Until Initialize has created the manager
 * state, registering does nothing.
 */
#include "zcl/base/ZCL.Timers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "os/OS.Messages.h"
#include "os/OS.Timers.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/base/ZCL.Utils.Messaging.h"

// ---- fine clock ------------------------------------------------------------------------------------

Int64 GetHighResolutionTicks() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {
constexpr Int64 TickFrequency = 1000000000;
}

// A millisecond is 1000000 ticks and the division truncates, so 1999999 ticks give 1.
Int64 TicksToMilliseconds(Int64 Ticks) { return Ticks / (TickFrequency / 1000); }
Int64 MillisecondsToTicks(Int64 Milliseconds) { return Milliseconds * (TickFrequency / 1000); }

// ---- manager ---------------------------------------------------------------------------------------

namespace {

class THighResolutionThread;

// Registered holds timers of both kinds, and HighResolution the subset served by the thread. Code
// that needs both locks takes Lock first; the thread takes just HighResolutionLock.
struct TManagerState {
  std::recursive_mutex Lock;
  HWND Window = nullptr;
  THighResolutionThread* Thread = nullptr;
  std::mutex HighResolutionLock;
  std::vector<TZCLTimer*> HighResolution;
  std::vector<TZCLTimer*> Registered;
};

TManagerState* GManager = nullptr;

bool Contains(const std::vector<TZCLTimer*>& List, const TZCLTimer* Timer) {
  return std::find(List.begin(), List.end(), Timer) != List.end();
}

bool EraseFrom(std::vector<TZCLTimer*>& List, const TZCLTimer* Timer) {
  auto it = std::find(List.begin(), List.end(), Timer);
  if (it == List.end()) return false;
  List.erase(it);
  return true;
}

// Collects due high-resolution timers and hands them to the main thread with a synchronous send.
class THighResolutionThread : public TZCLPauseableThread {
 public:
  THighResolutionThread() : TZCLPauseableThread(false) {}

 protected:
  void Execute() override {
    std::vector<TZCLTimer*> due;
    while (!GetTerminated()) {
      due.clear();
      Int64 now = GetHighResolutionTicks();
      // Without a nearer due time the thread looks again after one second.
      Int64 next = now + MillisecondsToTicks(1000);
      {
        std::lock_guard guard(GManager->HighResolutionLock);
        for (TZCLTimer* timer : GManager->HighResolution) {
          if (now >= TimerDue(timer)) {
            // Counted from now, not from the missed due time, so a delay causes no burst of
            // catch-up calls: with interval 20, a timer due at 100 ms but seen at 103 is next due
            // at 123.
            TimerDue(timer) = now + MillisecondsToTicks(timer->GetInterval());
            due.push_back(timer);
          }
          next = std::min(next, TimerDue(timer));
        }
      }
      if (!due.empty()) {
        // Sent after the lock is released, since an event may register or unregister timers and
        // would wait for that lock while this thread waits for the event. The send returns after
        // the window has handled it, so the local list stays valid.
        SendMessage(GManager->Window, WM_USER, 0, reinterpret_cast<LPARAM>(&due));
        now = GetHighResolutionTicks();
      }
      // Part milliseconds are dropped, but at least 1 ms is slept: 2.6 ms left gives a sleep of 2,
      // and the remaining 0.6 then gives 1.
      const Int64 sleepMs = std::clamp<Int64>(TicksToMilliseconds(std::max<Int64>(next - now, 0)), 1, 1000);
      FWake.WaitForNoSynchronize(static_cast<Cardinal>(sleepMs));
      // Blocks here while no high-resolution timer exists; false means the thread was terminated.
      if (!WaitForUnpause()) break;
    }
  }

 public:
  // Ends the sleep early (termination).
  TZCLEvent FWake{false, false};
  static Int64& TimerDue(TZCLTimer* Timer);
};

// The thread is created on first need and afterwards paused and resumed, not ended, when the list
// empties and fills.
void UpdateHighResolutionThread() {
  bool any;
  {
    std::lock_guard guard(GManager->HighResolutionLock);
    any = !GManager->HighResolution.empty();
  }
  if (any) {
    if (!GManager->Thread) GManager->Thread = Create<THighResolutionThread>();
    GManager->Thread->SetPaused(false);
  } else if (GManager->Thread) {
    GManager->Thread->SetPaused(true);
  }
}

void DispatchTimer(TZCLTimer* Timer) {
  // The pointer is looked up before it is used: the timer may have been unregistered, or
  // destroyed, after its message was made or by an earlier event of the same batch.
  if (!GManager || !Contains(GManager->Registered, Timer)) return;
  try {
    Timer->DoTimer();
  } catch (...) {
    // Handled here so that one failing event does not keep the rest of the batch from running.
    QueuedCallExceptionHandler(std::current_exception());
  }
}

void ManagerWndProc(TMessage& Message) {
  if (Message.Msg == WM_TIMER) {
    DispatchTimer(reinterpret_cast<TZCLTimer*>(Message.WParam));
  } else if (Message.Msg == WM_USER) {
    for (TZCLTimer* timer : *reinterpret_cast<std::vector<TZCLTimer*>*>(Message.LParam)) DispatchTimer(timer);
  } else if (GManager) {
    zcWndDefaultProc(GManager->Window, Message);
  }
}

}  // namespace

// Has external linkage so that the header can name it as a friend; the thread class, in an unnamed
// namespace, cannot be named there.
class TZCLTimerDueAccess {
 public:
  static Int64& Due(TZCLTimer* Timer) { return Timer->FNextDueTick; }
};

Int64& THighResolutionThread::TimerDue(TZCLTimer* Timer) { return TZCLTimerDueAccess::Due(Timer); }

void TZCLTimerManager::Initialize() {
  RegisterPropertiesLazily<TZCLTimer>();
  if (GManager) return;
  GManager = new TManagerState();
  GManager->Window = zcWndCreate(TZCLWndMethod(&ManagerWndProc), u"TZCLTimerManager");
}

void TZCLTimerManager::Finalize() {
  if (!GManager) return;
  zcWndFree(GManager->Window);
  GManager->Window = nullptr;
  if (GManager->Thread) {
    GManager->Thread->Terminate();
    // Terminate lifts a pause, and this ends a sleep of up to one second, so the wait during
    // destruction is short. The state is deleted last because the thread's loop reads it.
    GManager->Thread->FWake.Signal();
    Free(GManager->Thread);
  }
  delete GManager;
  GManager = nullptr;
}

HWND TZCLTimerManager::GetWindow() { return GManager ? GManager->Window : nullptr; }

Cardinal TZCLTimerManager::WindowTimerInterval(Cardinal Interval) {
  // 25 gives 2.5, then 2, so 20 ms; 35 gives 3.5, then 4, so 40 ms; 4 rounds to 0 and is raised to
  // 10 ms.
  const double tens = std::nearbyint(Interval / 10.0);  // default rounding: half to even
  return static_cast<Cardinal>(std::max(tens, 1.0)) * 10;
}

void TZCLTimerManager::Register(TZCLTimer* Timer) {
  if (!GManager || !Timer) return;
  std::lock_guard guard(GManager->Lock);
  if (Contains(GManager->Registered, Timer)) return;
  GManager->Registered.push_back(Timer);
  if (Timer->GetHighResolution() && Timer->GetInterval() < 1000) {
    {
      std::lock_guard hrGuard(GManager->HighResolutionLock);
      GManager->HighResolution.push_back(Timer);
    }
    UpdateHighResolutionThread();
    // The thread may be asleep until a later due time, so it is woken to take the new timer into
    // account.
    if (GManager->Thread) GManager->Thread->FWake.Signal();
  } else {
    // The timer's address serves as the timer id, which WM_TIMER brings back in WParam.
    SetTimer(GManager->Window, reinterpret_cast<UINT_PTR>(Timer), WindowTimerInterval(Timer->GetInterval()), nullptr);
  }
}

void TZCLTimerManager::Unregister(TZCLTimer* Timer) {
  if (!GManager || !Timer) return;
  std::lock_guard guard(GManager->Lock);
  if (EraseFrom(GManager->Registered, Timer)) KillTimer(GManager->Window, reinterpret_cast<UINT_PTR>(Timer));
  bool wasHighResolution;
  {
    std::lock_guard hrGuard(GManager->HighResolutionLock);
    // Both lists are searched whatever the timer's settings say, because the setters change the
    // fields before they call UpdateTimer, and the fields no longer tell how it was registered.
    wasHighResolution = EraseFrom(GManager->HighResolution, Timer);
  }
  if (wasHighResolution) UpdateHighResolutionThread();
}

bool TZCLTimerManager::IsRegistered(const TZCLTimer* Timer) {
  if (!GManager) return false;
  std::lock_guard guard(GManager->Lock);
  return Contains(GManager->Registered, Timer);
}

// ---- timer -----------------------------------------------------------------------------------------

TZCLTimer::TZCLTimer(TComponent* AOwner) : TComponent(AOwner), FEnabled(true), FInterval(1000) {}

void TZCLTimer::DeclareProperties(TClassDeclaration<TZCLTimer>& D) {
  D.Property(u"Enabled", &TZCLTimer::GetEnabled, &TZCLTimer::SetEnabled).Default(true);
  D.Property(u"Interval", &TZCLTimer::GetInterval, &TZCLTimer::SetInterval).Default(1000);
  D.Property(u"HighResolution", &TZCLTimer::GetHighResolution, &TZCLTimer::SetHighResolution).Default(false);
  // Through the setter: setting the event registers the timer.
  D.Property(u"OnTimer", &TZCLTimer::GetOnTimer, &TZCLTimer::SetOnTimer);
}

TZCLTimer::TZCLTimer(TNotifyEvent AOnTimer, Cardinal AInterval, bool AEnabled, bool AHighResolution)
    : TZCLTimer(nullptr) {
  // The event is set last: without it CanStart is false, so the other setters register nothing and
  // the timer starts once with its final settings.
  SetHighResolution(AHighResolution);
  SetInterval(AInterval);
  SetEnabled(AEnabled);
  SetOnTimer(AOnTimer);
}

void TZCLTimer::BeforeDestruction() {
  TComponent::BeforeDestruction();
  SetEnabled(false);
  // SetEnabled returns early for a timer that is already disabled, so the removal is repeated here
  // to leave no pointer with the manager.
  TZCLTimerManager::Unregister(this);
}

void TZCLTimer::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  UpdateTimer();
}

void TZCLTimer::SetHighResolution(bool Value) {
  if (FHighResolution == Value) return;
  FHighResolution = Value;
  UpdateTimer();
}

void TZCLTimer::SetInterval(Cardinal Value) {
  if (Value < 2) Value = 1;
  if (FInterval == Value) return;
  FInterval = Value;
  UpdateTimer();
}

// There is no test for an equal value, so assigning the same event again restarts a running
// interval.
void TZCLTimer::SetOnTimer(TNotifyEvent Value) {
  FOnTimer = Value;
  UpdateTimer();
}

// Turning it off first matters, as SetEnabled(true) does nothing on an enabled timer. A disabled
// timer ends up enabled.
void TZCLTimer::Restart() {
  SetEnabled(false);
  SetEnabled(true);
}

void TZCLTimer::Restart(Cardinal AInterval) {
  // Disabled while the interval changes, so the timer is not registered an extra time in between.
  SetEnabled(false);
  SetInterval(AInterval);
  SetEnabled(true);
}

bool TZCLTimer::IsRegistered() const { return TZCLTimerManager::IsRegistered(this); }

bool TZCLTimer::CanStart() const { return FInterval != 0 && FEnabled && FOnTimer.Assigned(); }

void TZCLTimer::DoTimer() {
  if (FOnTimer.Assigned()) FOnTimer(this);
}

void TZCLTimer::UpdateTimer() {
  // Register ignores a timer it already holds, so a new interval or mode takes effect only after
  // this removal.
  TZCLTimerManager::Unregister(this);
  if (CanStart()) TZCLTimerManager::Register(this);
}
