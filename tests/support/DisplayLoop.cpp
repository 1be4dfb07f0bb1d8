/*
 * Alternates between dispatching queued messages and giving the display backend a turn, with
 * PumpUntil repeating such rounds until its condition holds.
 */
#include "support/DisplayLoop.h"

#include <chrono>

#include "os/OS.Backend.h"
#include "os/OS.Windows.h"

void Settle(int Rounds) {
  for (int round = 0; round < Rounds; ++round) {
    MSG msg;
    while (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
    GetDisplayBackend()->Wait(0);
  }
}

bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    Settle();
    // Tested before the deadline, so even a zero timeout pumps and checks once.
    if (Done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    MsgWaitForReady(Done, 20, QS_ALLINPUT);
  }
}
