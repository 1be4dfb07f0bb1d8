// Whether a session bus can be reached, and the start-up that spares a search for one that is not.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "os/backends/dbus/OS.DBusSession.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the test's temporary folder, with the files a case needs.
class TFolder {
 public:
  explicit TFolder(const std::string& Name) : FPath(TempDir() + "/" + Name) { fs::create_directories(FPath); }
  const std::string& Path() const { return FPath; }
  void File(const std::string& Name, fs::perms Perms) const {
    const std::string path = FPath + "/" + Name;
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, Perms);
  }
  void Socket(const std::string& Name) const {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (FPath + "/" + Name).c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }

 private:
  std::string FPath;
};

// Sets an environment variable (null: unsets it) and puts the old value back.
class TEnvironment {
 public:
  TEnvironment(const char* Name, const char* Value) : FName(Name) {
    if (const char* old = std::getenv(Name)) FOld = old;
    Value ? setenv(Name, Value, 1) : unsetenv(Name);
  }
  ~TEnvironment() { FOld ? setenv(FName.c_str(), FOld->c_str(), 1) : unsetenv(FName.c_str()); }

 private:
  std::string FName;
  std::optional<std::string> FOld;
};

std::optional<std::string> Address() {
  const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(DBusSession, ABusIsReachableWhereTheEnvironmentNamesItOrDbusLaunchCanRun) {
  const TFolder runtime("runtime"), launchers("launchers"), plain("plain"), empty("empty");
  runtime.Socket("bus");
  launchers.File("dbus-launch", fs::perms::owner_all);
  plain.File("dbus-launch", fs::perms::owner_read | fs::perms::owner_write);
  plain.File("bus", fs::perms::owner_read | fs::perms::owner_write);  // a file, not the bus's socket
  fs::create_directory(empty.Path() + "/dbus-launch");                // a folder of that name runs nothing
  struct TCase {
    const char* Address;
    std::string RuntimeDir;
    std::vector<std::string> LaunchDirs;
    bool Reachable;
  };
  const TCase cases[] = {
      {"unix:path=/nowhere", "", {}, true},
      {nullptr, runtime.Path(), {}, true},
      {"", runtime.Path(), {}, true},
      {nullptr, "", {empty.Path(), launchers.Path()}, true},
      {nullptr, "", {}, false},
      {"", plain.Path(), {plain.Path(), empty.Path(), "/zephse/no/such/folder"}, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(
        detail::SessionBusReachable(c.Address, c.RuntimeDir.empty() ? nullptr : c.RuntimeDir.c_str(), c.LaunchDirs),
        c.Reachable)
        << (c.Address ? c.Address : "(unset)") << " | " << c.RuntimeDir << " | " << c.LaunchDirs.size();
}

// The program starts its display backend inside the guard: with no bus to find, libdbus gets an
// address that fails at once, and the environment is the user's again afterwards.
TEST(DBusSession, TheStartNamesAnAddressThatFailsOnlyWhereNoBusCanBeFound) {
  if (access("/usr/bin/dbus-launch", X_OK) == 0) GTEST_SKIP() << "dbus-launch is installed: a bus can always be found";
  const TFolder nothing("nothing"), launchers("launchers");
  launchers.File("dbus-launch", fs::perms::owner_all);
  TEnvironment runtime("XDG_RUNTIME_DIR", nothing.Path().c_str());
  for (const char* before : {static_cast<const char*>(nullptr), ""}) {
    TEnvironment address("DBUS_SESSION_BUS_ADDRESS", before);
    {
      TEnvironment path("PATH", nothing.Path().c_str());
      TNoSessionBusSearch search;
      EXPECT_TRUE(search.Active());
      EXPECT_EQ(Address(), std::optional<std::string>("disabled:"));
    }
    EXPECT_EQ(Address(), before ? std::optional<std::string>(before) : std::nullopt);
    // With dbus-launch to run, its autolaunch is left alone.
    TEnvironment path("PATH", launchers.Path().c_str());
    TNoSessionBusSearch search;
    EXPECT_FALSE(search.Active());
    EXPECT_EQ(Address(), before ? std::optional<std::string>(before) : std::nullopt);
  }
  // A named bus is never replaced.
  TEnvironment address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere");
  TNoSessionBusSearch search;
  EXPECT_FALSE(search.Active());
  EXPECT_EQ(Address(), std::optional<std::string>("unix:path=/nowhere"));
}

}  // namespace
