/*
 * Holds the one installed task bar host; installing swaps it, so the caller receives and destroys
 * the previous one.
 */
#include "os/OS.Taskbar.h"

namespace {

std::unique_ptr<TTaskbarHost> GTaskbar;

}  // namespace

std::unique_ptr<TTaskbarHost> InstallTaskbarHost(std::unique_ptr<TTaskbarHost> Host) {
  std::swap(GTaskbar, Host);
  return Host;
}

TTaskbarHost* GetTaskbarHost() { return GTaskbar.get(); }

namespace detail {
void TaskbarFinalization() { InstallTaskbarHost(nullptr).reset(); }
}  // namespace detail
