// Power actions and the desktop's appearance against a private bus with a fake session manager
// and a fake settings portal. Never the machine's own buses.

#include <dbus/dbus.h>

#include "os/OS.Desktop.h"
#include "os/OS.Registry.h"
#include "os/backends/dbus/OS.DBusLogind.h"
#include "os/backends/dbus/OS.DBusPortal.h"
#include "FakePortal.h"
#include "PrivateBus.h"
#include "support/HeadlessFixture.h"

namespace {

constexpr int GuardMs = 10000;  // only a guard against a hang: every wait ends on an event

class DBusDesktopTest : public THeadlessTest {
 protected:
  void SetUp() override {
    THeadlessTest::SetUp();
    FBus = std::make_unique<TPrivateBus>();
    if (FBus->Address().empty()) GTEST_SKIP() << "dbus-daemon could not start";
  }
  void TearDown() override {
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
  EXPECT_EQ(CreateLogindPowerHost("unix:path=/nonexistent/zephse-bus"), nullptr);
  EXPECT_FALSE(EnableShutdownPrivilege());
  EXPECT_FALSE(ExitWindowsEx(EWX_POWEROFF, 0));

  // The fake refuses to hibernate, as logind does where there is no swap.
  TFakeService logind(FBus->Address(), "org.freedesktop.login1", [](DBusMessage* M) {
    return dbus_message_is_method_call(M, "org.freedesktop.login1.Manager", "Hibernate")
               ? dbus_message_new_error(M, "org.freedesktop.login1.SleepVerbNotSupported", "no")
               : dbus_message_new_method_return(M);
  });
  ASSERT_TRUE(logind.Ok());
  InstallPowerHost(CreateLogindPowerHost(FBus->Address()));
  EXPECT_TRUE(EnableShutdownPrivilege());

  struct TCase {
    std::function<BOOL()> Request;
    BOOL Result;
    const char *Path, *Interface, *Member;
    std::vector<std::string> Args;
  };
  const char* manager = "/org/freedesktop/login1";
  const char* managerIf = "org.freedesktop.login1.Manager";
  const TCase cases[] = {
      {[] { return ExitWindowsEx(EWX_POWEROFF | EWX_FORCEIFHUNG, 0x7FFFFFFF); }, 1, manager, managerIf, "PowerOff",
       {"true"}},
      {[] { return ExitWindowsEx(EWX_REBOOT | EWX_FORCEIFHUNG, 0x7FFFFFFF); }, 1, manager, managerIf, "Reboot", {"true"}},
      {[] { return ExitWindowsEx(EWX_LOGOFF | EWX_FORCEIFHUNG, 0x7FFFFFFF); }, 1,
       "/org/freedesktop/login1/session/auto", "org.freedesktop.login1.Session", "Terminate", {}},
      {[] { return SetSuspendState(0, 0, 0); }, 1, manager, managerIf, "Suspend", {"true"}},
      {[] { return SetSuspendState(1, 0, 0); }, 0, manager, managerIf, "Hibernate", {"true"}},
  };
  size_t n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Member);
    EXPECT_EQ(c.Request(), c.Result);
    const auto calls = logind.WaitCalls(++n);
    ASSERT_EQ(calls.size(), n);
    EXPECT_EQ(calls.back().Path, c.Path);
    EXPECT_EQ(calls.back().Interface, c.Interface);
    EXPECT_EQ(calls.back().Member, c.Member);
    EXPECT_EQ(calls.back().Args, c.Args);
  }
}

// ---- appearance ---------------------------------------------------------------------------------

// A desktop-settings value of the registry; -1 when it has none.
int64_t RegistryDword(const char16_t* Key, const char16_t* Name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, Key, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = sizeof value, type = 0;
  const LSTATUS status = RegQueryValueEx(key, Name, &type, reinterpret_cast<Byte*>(&value), &size);
  RegCloseKey(key);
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
  Handlers[window] = [&](HWND, UINT Msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (Msg == WM_SYSCOLORCHANGE) ++told;
    return std::nullopt;
  };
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
  ASSERT_NE(host, nullptr);
  TPortalValues values;
  TFakeService portal(FBus->Address(), "org.freedesktop.portal.Desktop",
                      [&](DBusMessage* M) { return AnswerReadAll(M, values); });
  ASSERT_TRUE(portal.Ok());
  ASSERT_TRUE(waitTold(1));
  EXPECT_EQ(GetDesktopAppearance().Scheme, TColorScheme::Dark);
  EXPECT_EQ(LightTheme(), 0);
  EXPECT_EQ(Accent(), 0xFF996633);  // 0xAABBGGRR of (0.2, 0.4, 0.6)

  // Changes arrive as signals.
  {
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
  EXPECT_EQ(Accent(), -1);
  EXPECT_EQ(LightTheme(), 1);
  host.reset();
}

}  // namespace
