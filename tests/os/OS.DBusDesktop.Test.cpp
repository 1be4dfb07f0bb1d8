// Power actions, the task-bar entry and the desktop's appearance against a private bus with a
// fake session manager and a fake settings portal. Never the machine's own buses.

#include <dbus/dbus.h>
#include <pthread.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "os/OS.Desktop.h"
#include "os/OS.Registry.h"
#include "os/backends/dbus/OS.DBusLauncher.h"
#include "os/backends/dbus/OS.DBusLogind.h"
#include "os/backends/dbus/OS.DBusPortal.h"
#include "os/backends/dbus/OS.DBusTray.h"
#include "FakePortal.h"
#include "PrivateBus.h"
#include "support/HeadlessFixture.h"

namespace {

constexpr int GuardMs = 10000;  // only a guard against a hang: every wait ends on an event

// Each test has a bus of its own, so a service name claimed in one test is not seen in the next.
// SetUp makes the bus before the test body creates hosts or fakes on it, and TearDown undoes the
// steps in reverse.
class DBusDesktopTest : public THeadlessTest {
 protected:
  void SetUp() override {
    THeadlessTest::SetUp();
    FBus = std::make_unique<TPrivateBus>();
    // Skipping here leaves the test body out, but googletest still runs TearDown, so that has to
    // cope with a bus whose address is empty.
    if (FBus->Address().empty()) GTEST_SKIP() << "dbus-daemon could not start";
  }
  void TearDown() override {
    // The power host and the appearance are set through free functions and outlive the fixture
    // object. Both are put back while the bus still exists, so the next test starts without a host
    // made for this one.
    InstallPowerHost(nullptr);
    SetDesktopAppearance(TDesktopAppearance());
    FBus.reset();
    THeadlessTest::TearDown();
  }

  std::unique_ptr<TPrivateBus> FBus;
};

// ---- power --------------------------------------------------------------------------------------

TEST_F(DBusDesktopTest, PowerActionsReachTheSessionManager) {
  // No session manager on the bus, or no bus: no host, and every request fails.
  EXPECT_EQ(CreateLogindPowerHost(FBus->Address()), nullptr);
  // Here the connection itself fails, whereas above the bus answers but nobody owns the login
  // manager's name. Both must give a null host rather than one that fails later.
  EXPECT_EQ(CreateLogindPowerHost("unix:path=/nonexistent/zephse-bus"), nullptr);
  EXPECT_FALSE(EnableShutdownPrivilege());
  EXPECT_FALSE(ExitWindowsEx(EWX_POWEROFF, 0));

  // The fake refuses to hibernate, as logind does where there is no swap.
  TFakeService logind(FBus->Address(), "org.freedesktop.login1", [](DBusMessage* M) {
    // Only Hibernate gets an error. The other methods get an empty reply, which the host has to
    // take as success.
    return dbus_message_is_method_call(M, "org.freedesktop.login1.Manager", "Hibernate")
               ? dbus_message_new_error(M, "org.freedesktop.login1.SleepVerbNotSupported", "no")
               : dbus_message_new_method_return(M);
  });
  ASSERT_TRUE(logind.Ok());
  // The fake must own its name before this line, because making the host without a session manager
  // on the bus gives null, as checked above.
  InstallPowerHost(CreateLogindPowerHost(FBus->Address()));
  EXPECT_TRUE(EnableShutdownPrivilege());

  // One request, the result it must return and the single bus call it must cause. Args holds the
  // call's arguments as text, so a D-Bus boolean is compared as "true".
  struct TCase {
    std::function<BOOL()> Request;
    BOOL Result;
    const char *Path, *Interface, *Member;
    std::vector<std::string> Args;
  };
  const char* manager = "/org/freedesktop/login1";
  const char* managerIf = "org.freedesktop.login1.Manager";
  // Logging off goes to the session object and takes no argument, while the others go to the
  // manager with one boolean. The first argument of SetSuspendState picks the call: 0 gives
  // Suspend, 1 gives Hibernate. Hibernate expects the result 0 because the fake refuses it, yet
  // the call must still arrive.
  const TCase cases[] = {
      {[] { return ExitWindowsEx(EWX_POWEROFF | EWX_FORCEIFHUNG, 0x7FFFFFFF); }, 1, manager, managerIf, "PowerOff",
       {"true"}},
      {[] { return ExitWindowsEx(EWX_REBOOT | EWX_FORCEIFHUNG, 0x7FFFFFFF); }, 1, manager, managerIf, "Reboot", {"true"}},
      {[] { return ExitWindowsEx(EWX_LOGOFF | EWX_FORCEIFHUNG, 0x7FFFFFFF); }, 1,
       "/org/freedesktop/login1/session/auto", "org.freedesktop.login1.Session", "Terminate", {}},
      {[] { return SetSuspendState(0, 0, 0); }, 1, manager, managerIf, "Suspend", {"true"}},
      {[] { return SetSuspendState(1, 0, 0); }, 0, manager, managerIf, "Hibernate", {"true"}},
  };
  // The fake's list grows over the whole loop, so n is the total expected so far: the Reboot case,
  // second in the table, waits for two calls and looks at the last. A request that sent two calls
  // would break the count.
  size_t n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Member);
    EXPECT_EQ(c.Request(), c.Result);
    const auto calls = logind.WaitCalls(++n);
    // This must stop the test on failure, since back() on an empty list is undefined.
    ASSERT_EQ(calls.size(), n);
    EXPECT_EQ(calls.back().Path, c.Path);
    EXPECT_EQ(calls.back().Interface, c.Interface);
    EXPECT_EQ(calls.back().Member, c.Member);
    EXPECT_EQ(calls.back().Args, c.Args);
  }
}

TEST_F(DBusDesktopTest, PowerHostMadeAtFirstUseIsLookedForOnce) {
  // Made at the first power call, once: without a session manager every call fails.
  int made = 0;
  const std::string address = FBus->Address();
  // The factory refers to the locals made and address, so it must not be run after this test body
  // ends. Installing a null host at the end takes it out of use.
  auto make = [&] {
    ++made;
    return CreateLogindPowerHost(address);
  };
  InstallPowerHostAtFirstUse(make);
  // Installing the factory does not run it; only a power call does.
  EXPECT_EQ(made, 0);
  EXPECT_FALSE(ExitWindowsEx(EWX_POWEROFF, 0));
  EXPECT_FALSE(EnableShutdownPrivilege());
  // Two power calls have run the factory once, so a null result is remembered just like a host.
  // Otherwise each call would search the bus again.
  EXPECT_EQ(made, 1);

  // With one on the bus, made now, the privilege is there and requests reach it.
  TFakeService logind(address, "org.freedesktop.login1",
                      [](DBusMessage* M) { return dbus_message_new_method_return(M); });
  ASSERT_TRUE(logind.Ok());
  // Installing the factory again drops the remembered failure, which is what lets the session
  // manager that has appeared since be found.
  InstallPowerHostAtFirstUse(make);
  EXPECT_TRUE(EnableShutdownPrivilege());
  EXPECT_TRUE(SetSuspendState(0, 0, 0));
  EXPECT_EQ(made, 2);
  // One recorded call, and that one Suspend, shows that asking for the privilege left no call of
  // its own with the fake.
  const auto calls = logind.WaitCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls.back().Member, "Suspend");

  // A host installed directly replaces one still to be made.
  InstallPowerHostAtFirstUse(make);
  InstallPowerHost(nullptr);
  // This call would run the factory if it were still pending. The count below stays at 2, so the
  // null host has taken its place.
  EXPECT_FALSE(EnableShutdownPrivilege());
  EXPECT_EQ(made, 2);
}

// ---- task-bar entry ------------------------------------------------------------------------------

// The launcher-entry signals a dock would read: the entry's name and its properties as text.
struct TEntryUpdate {
  std::string Uri;
  // Doubles are stored through std::to_string, so 0.25 becomes "0.250000", and booleans as "true"
  // or "false". Values of other types are left out.
  std::map<std::string, std::string> Properties;
};

// Returns the first launcher update to arrive, or nullopt once GuardMs has passed. Other messages
// are taken off the queue and dropped, while those behind the update stay queued for the next
// call, so successive calls see updates in the order they were sent.
std::optional<TEntryUpdate> NextEntryUpdate(DBusConnection* Listener) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs);
  while (std::chrono::steady_clock::now() < end) {
    // This reads from the socket without dispatching, so the messages stay in the queue for
    // pop_message. The 50 ms limit lets the loop look at its deadline again.
    dbus_connection_read_write(Listener, 50);
    while (DBusMessage* m = dbus_connection_pop_message(Listener)) {
      std::optional<TEntryUpdate> update;
      DBusMessageIter args, dict;
      if (dbus_message_is_signal(m, "com.canonical.Unity.LauncherEntry", "Update") &&
          dbus_message_iter_init(m, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_STRING) {
        update.emplace();
        const char* uri = nullptr;
        // The string belongs to the message, so it is copied into the update before the message is
        // released below.
        dbus_message_iter_get_basic(&args, &uri);
        update->Uri = uri;
        dbus_message_iter_next(&args);
        dbus_message_iter_recurse(&args, &dict);
        // The second argument is a dictionary of type a{sv}. The iterators go down one level at a
        // time: the array, then an entry with its key, then the variant, whose inside holds the
        // typed value.
        for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
          DBusMessageIter pair, value;
          dbus_message_iter_recurse(&dict, &pair);
          const char* key = nullptr;
          dbus_message_iter_get_basic(&pair, &key);
          dbus_message_iter_next(&pair);
          dbus_message_iter_recurse(&pair, &value);
          if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_DOUBLE) {
            double d = 0;
            dbus_message_iter_get_basic(&value, &d);
            update->Properties[key] = std::to_string(d);
          } else if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t b = 0;
            dbus_message_iter_get_basic(&value, &b);
            update->Properties[key] = b ? "true" : "false";
          }
        }
      }
      // A popped message belongs to the caller and is released whether it matched or not. The
      // update holds only copies, so it may be returned afterwards.
      dbus_message_unref(m);
      if (update) return update;
    }
  }
  return std::nullopt;
}

TEST_F(DBusDesktopTest, TheTaskbarEntryShowsProgressThroughTheLauncherSignal) {
  EXPECT_EQ(CreateDBusLauncherHost("unix:path=/nonexistent/zephse-bus"), nullptr);
  // The deleter closes the connection also when an ASSERT leaves the test early.
  std::unique_ptr<DBusConnection, void (*)(DBusConnection*)> listening(Open(FBus->Address()), CloseConnection);
  DBusConnection* listener = listening.get();
  ASSERT_NE(listener, nullptr);
  DBusError error;
  dbus_error_init(&error);
  // The bus passes broadcast signals only to connections with a matching rule, so the rule comes
  // before the host sends anything. Passing an error makes libdbus wait for the bus's answer, so
  // the rule is in force when this returns.
  dbus_bus_add_match(listener, "type='signal',interface='com.canonical.Unity.LauncherEntry'", &error);
  ASSERT_FALSE(dbus_error_is_set(&error));
  auto host = CreateDBusLauncherHost(FBus->Address(), "application://test.desktop");
  ASSERT_NE(host, nullptr);
  host->SetProgress(true, 0.25, false);
  auto update = NextEntryUpdate(listener);
  ASSERT_TRUE(update.has_value());
  EXPECT_EQ(update->Uri, "application://test.desktop");
  EXPECT_EQ(update->Properties, (std::map<std::string, std::string>{
                                    {"progress", std::to_string(0.25)}, {"progress-visible", "true"}, {"urgent", "false"}}));
  host->SetProgress(true, 0.25, false);  // unchanged: nothing sent
  host->SetProgress(true, 3.0, true);    // clamped
  // This also proves the unchanged call was silent: had it sent a signal, that would be read here
  // first, with progress 0.25 instead of 1.0.
  update = NextEntryUpdate(listener);
  ASSERT_TRUE(update.has_value());
  EXPECT_EQ(update->Properties["progress"], std::to_string(1.0));
  EXPECT_EQ(update->Properties["urgent"], "true");
  // A host that goes takes its bar off the entry.
  host.reset();
  update = NextEntryUpdate(listener);
  ASSERT_TRUE(update.has_value());
  EXPECT_EQ(update->Properties["progress-visible"], "false");
  EXPECT_EQ(update->Properties["urgent"], "false");
}

// ---- appearance ---------------------------------------------------------------------------------

// A desktop-settings value of the registry; -1 when it has none.
int64_t RegistryDword(const char16_t* Key, const char16_t* Name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, Key, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  // size goes in as the buffer's four bytes, so a longer value cannot overrun it.
  DWORD value = 0, size = sizeof value, type = 0;
  const LSTATUS status = RegQueryValueEx(key, Name, &type, reinterpret_cast<Byte*>(&value), &size);
  RegCloseKey(key);
  // A DWORD widened to 64 bits is never negative, so -1 cannot be mistaken for a stored value. An
  // accent of 0xFF996633 stays the positive 4288243251.
  return status == ERROR_SUCCESS && type == REG_DWORD ? int64_t(value) : -1;
}

int64_t LightTheme() {
  return RegistryDword(u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", u"AppsUseLightTheme");
}
int64_t Accent() { return RegistryDword(u"Software\\Microsoft\\Windows\\DWM", u"AccentColor"); }

TEST_F(DBusDesktopTest, ThePortalsAppearanceReachesTheRegistryAndEveryWindow) {
  EXPECT_EQ(CreateDBusAppearanceHost("unix:path=/nonexistent/zephse-bus"), nullptr);
  const HWND window = Create(Bounds(0, 0, 10, 10), WS_POPUP);
  size_t told = 0;
  // Counts the colour-change messages this window receives. The count runs through the whole test,
  // so the waits below ask for 1, 2 and 3.
  Handlers[window] = [&](HWND, UINT Msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (Msg == WM_SYSCOLORCHANGE) ++told;
    return std::nullopt;
  };
  // Keeps handling messages while it waits, since the handler that raises told runs from here. It
  // returns true only for the exact count, so one notice too many fails as well as a missing one.
  auto waitTold = [&](size_t Count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GuardMs);
    while (told < Count && std::chrono::steady_clock::now() < end) {
      MsgWaitForReady(nullptr, 50, QS_ALLINPUT);
      Headless::RunUntilIdle();
    }
    return told == Count;
  };

  // The portal starts after the program: its values are read when it appears.
  auto host = CreateDBusAppearanceHost(FBus->Address());
  // Unlike the power host, this one is made even with no service behind it; only an unreachable
  // bus gives null.
  ASSERT_NE(host, nullptr);
  // Declared before the portal, whose callback refers to it, so that it is destroyed after the
  // portal.
  TPortalValues values;
  TFakeService portal(FBus->Address(), "org.freedesktop.portal.Desktop",
                      [&](DBusMessage* M) { return AnswerReadAll(M, values); });
  ASSERT_TRUE(portal.Ok());
  ASSERT_TRUE(waitTold(1));
  EXPECT_EQ(GetDesktopAppearance().Scheme, TColorScheme::Dark);
  EXPECT_EQ(LightTheme(), 0);
  // The parts scale to 255: 0.2 gives 51 (0x33) for red, 0.4 gives 102 (0x66) for green and 0.6
  // gives 153 (0x99) for blue, below a full alpha of 0xFF.
  EXPECT_EQ(Accent(), 0xFF996633);  // 0xAABBGGRR of (0.2, 0.4, 0.6)

  // Changes arrive as signals.
  {
    // The portal's callback shares these values, so they change under their lock. The block
    // releases it before SettingChanged is handed the same object.
    std::lock_guard lock(values.Lock);
    values.Scheme = 2;
  }
  portal.Emit(SettingChanged("org.freedesktop.appearance", "color-scheme", values));
  ASSERT_TRUE(waitTold(2));
  EXPECT_EQ(LightTheme(), 1);
  {
    std::lock_guard lock(values.Lock);
    values.Accent[0] = values.Accent[1] = values.Accent[2] = -1;  // out of range: no accent colour
  }
  portal.Emit(SettingChanged("org.freedesktop.appearance", "accent-color", values));
  ASSERT_TRUE(waitTold(3));
  // The accent value must be gone from the registry, not left at the old colour, and the scheme
  // set earlier must stay as it was.
  EXPECT_EQ(Accent(), -1);
  EXPECT_EQ(LightTheme(), 1);
  host.reset();
}

// ---- no session bus -------------------------------------------------------------------------------

std::atomic<int> GForks{0};

// Where the environment names no session bus, libdbus autolaunches it, forking for dbus-launch at
// every connection: the hosts made at start try that once between them.
TEST(DBusNoSessionBus, TheHostsTryToAutolaunchTheBusOnce) {
  // The handler runs in the parent just before each fork. It cannot be unregistered, so the static
  // makes sure that repeating the test in one process does not count each fork twice.
  static const bool counted = pthread_atfork([] { ++GForks; }, nullptr, nullptr) == 0;
  ASSERT_TRUE(counted);
  // Remembers a variable and restores it on any way out of the test. An unset variable is kept
  // apart from an empty one, as the two may mean different things to a reader of the environment.
  struct TSavedVariable {
    const char* Name;
    std::optional<std::string> Value;
    explicit TSavedVariable(const char* AName) : Name(AName) {
      if (const char* v = std::getenv(Name)) Value = v;
    }
    ~TSavedVariable() {
      if (Value)
        setenv(Name, Value->c_str(), 1);
      else
        unsetenv(Name);
    }
  } address("DBUS_SESSION_BUS_ADDRESS"), runtime("XDG_RUNTIME_DIR"), display("DISPLAY");
  // The process id keeps test runs at the same time out of each other's folder. Being empty, the
  // folder offers no bus socket.
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / ("zephse-no-bus-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", empty.c_str(), 1);
  setenv("DISPLAY", ":65000", 1);  // autolaunch needs an X display to name; no server answers there

  EXPECT_EQ(CreateDBusTrayHost(), nullptr);
  const int forks = GForks;
  // No fork at all is accepted too; what matters is that the count does not grow after this first
  // attempt.
  EXPECT_LE(forks, 1);
  EXPECT_EQ(CreateDBusAppearanceHost(), nullptr);
  EXPECT_EQ(CreateDBusLauncherHost(), nullptr);
  EXPECT_EQ(CreateDBusTrayHost(), nullptr);
  // Three more hosts, one of them a second tray, must fail without another fork.
  EXPECT_EQ(GForks, forks);
  std::filesystem::remove_all(empty);
}

}  // namespace
