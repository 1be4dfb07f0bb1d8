#pragma once
// Whether this process can reach a session bus at all, and a start-up that spares the libraries
// which ask libdbus for one the search for a bus that is not there. Only the program's backend
// choice and the tests include this header.

#include <optional>
#include <string>
#include <vector>

// Whether the environment names the session bus: its address, or the user's bus socket in
// XDG_RUNTIME_DIR. Without it libdbus autolaunches.
bool SessionBusNamed();
// Whether libdbus finds a session bus from this environment: the environment names one, or its
// autolaunch can run dbus-launch (which finds the bus a desktop announced, or starts one).
bool SessionBusReachable();

namespace detail {
// SessionBusReachable's decision: Address and RuntimeDir as the environment gives them (null
// when unset), LaunchDirs the folders searched for dbus-launch, in order.
bool SessionBusReachable(const char* Address, const char* RuntimeDir, const std::vector<std::string>& LaunchDirs);
}  // namespace detail

// While one lives, where no session bus can be reached, the environment names an address that
// fails at once: libdbus would otherwise autolaunch for every library that asks it for the session
// bus (a fork of the whole process and a search of PATH for a dbus-launch that is not there). Once
// asked, libdbus keeps the address it read for the life of the process, so later requests fail
// at once too. Elsewhere it changes nothing. UI thread, while no other thread reads the
// environment.
class TNoSessionBusSearch {
 public:
  TNoSessionBusSearch();
  ~TNoSessionBusSearch();
  TNoSessionBusSearch(const TNoSessionBusSearch&) = delete;
  TNoSessionBusSearch& operator=(const TNoSessionBusSearch&) = delete;

  // Whether the address is in place.
  bool Active() const { return FActive; }

 private:
  bool FActive = false;
  std::optional<std::string> FPrevious;  // the address the environment held before
};
