#include "os/backends/dbus/OS.DBusSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// An address of no transport libdbus knows: connecting fails with an error, nothing is started.
constexpr const char* NoBusAddress = "disabled:";

bool NonEmpty(const char* Value) { return Value && *Value; }

// Where libdbus's autolaunch looks for dbus-launch: its own binary folder first, then PATH.
std::vector<std::string> LaunchDirs() {
  std::vector<std::string> dirs = {"/usr/bin"};
  const char* path = std::getenv("PATH");
  if (!NonEmpty(path)) return dirs;
  const std::string list = path;
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    // An empty entry is the current folder, as execvp reads it.
    dirs.push_back(end > start ? list.substr(start, end - start) : ".");
    start = end + 1;
  }
  return dirs;
}

}  // namespace

namespace detail {

bool SessionBusReachable(const char* Address, const char* RuntimeDir, const std::vector<std::string>& LaunchDirs) {
  if (NonEmpty(Address)) return true;
  struct stat st;
  if (NonEmpty(RuntimeDir) && stat((std::string(RuntimeDir) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
    return true;
  for (const std::string& dir : LaunchDirs) {
    const std::string launcher = dir + "/dbus-launch";
    if (stat(launcher.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(launcher.c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace detail

bool SessionBusNamed() {
  return detail::SessionBusReachable(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"), {});
}

bool SessionBusReachable() {
  return detail::SessionBusReachable(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"),
                                     LaunchDirs());
}

TNoSessionBusSearch::TNoSessionBusSearch() {
  if (SessionBusReachable()) return;
  if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) FPrevious = previous;
  FActive = setenv("DBUS_SESSION_BUS_ADDRESS", NoBusAddress, 1) == 0;
}

TNoSessionBusSearch::~TNoSessionBusSearch() {
  // Programs the editor starts get the environment it was given.
  if (!FActive) return;
  if (FPrevious)
    setenv("DBUS_SESSION_BUS_ADDRESS", FPrevious->c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
