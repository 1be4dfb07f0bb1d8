#pragma once
// The program's entry in the desktop's task bar or dock: the progress bar it shows, where the
// desktop shows one. The entry belongs to the program, not to one window. The service is a host
// that the program installs (the launcher-entry signal on the session bus); without one nothing
// is shown. UI thread.

#include <memory>

#include "os/OS.Types.h"

class TTaskbarHost {
 public:
  virtual ~TTaskbarHost() = default;
  // Visible: whether the entry shows a bar; Fraction: how full it is (0..1). Urgent asks for the
  // user's attention (an operation failed).
  virtual void SetProgress(bool Visible, double Fraction, bool Urgent) = 0;
};

// The layer owns the host; null removes it. Returns the previous one.
std::unique_ptr<TTaskbarHost> InstallTaskbarHost(std::unique_ptr<TTaskbarHost> Host);
// Null when none is installed.
TTaskbarHost* GetTaskbarHost();

namespace detail {
// Unit finalization: the host goes while the layer still runs (its bar comes off the entry).
void TaskbarFinalization();
}  // namespace detail
