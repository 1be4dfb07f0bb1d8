// A display opened on another thread while the program starts: installed where first needed.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "os/OS.Backend.h"
#include "os/OS.Monitors.h"
#include "os/OS.Windows.h"
#include "os/backends/headless/OS.Headless.h"
#include "support/HeadlessFixture.h"

namespace {

class BackendStartTest : public THeadlessTest {
 protected:
  void SetUp() override {
    THeadlessTest::SetUp();
    // As the program starts: no backend until the display is open.
    InstallDisplayBackend(nullptr);
  }
  void TearDown() override {
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    THeadlessTest::TearDown();
  }
};

TEST_F(BackendStartTest, TheUiThreadInstallsItAtItsFirstNeedAndEarlierWindowsFollow) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> openedOnUiThread{true};
  std::atomic<int> installs{0};
  const std::thread::id uiThread = std::this_thread::get_id();
  StartDisplayBackend(
      [&](String&, std::vector<TMonitorDesc>& Monitors) {
        openedOnUiThread = std::this_thread::get_id() == uiThread;
        released.wait();
        Monitors = THeadlessConfig::Single(144).Monitors;
        return true;
      },
      [&] {
        ++installs;
        InstallHeadlessBackend(THeadlessConfig::Single(144));
      },
      [](const String&) { FAIL() << "the display opened"; });

  // Made while the display opens: no native side yet, the default monitor's DPI.
  HWND early = Create(TRect(100, 100, 300, 200));
  ASSERT_TRUE(early);
  EXPECT_EQ(GetDpiForWindow(early), 96u);
  EXPECT_EQ(installs, 0);

  // Another thread asking for a monitor waits for the display's monitors, and installs nothing.
  auto asked = std::async(std::launch::async, [] { return GetDpiForSystem(); });
  EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(asked.get(), 144u);
  EXPECT_EQ(installs, 0);

  // The UI thread's first need installs it, once; the early window learns its DPI.
  Log.clear();
  EXPECT_EQ(GetDpiForSystem(), 144u);
  EXPECT_EQ(GetMonitorCount(), 1);
  EXPECT_EQ(installs, 1);
  EXPECT_FALSE(openedOnUiThread);
  EXPECT_EQ(GetDpiForWindow(early), 144u);
  EXPECT_EQ(Messages(early, {WM_DPICHANGED}).size(), 1u);
  InvalidateRect(early, nullptr, true);
  Headless::RunUntilIdle();
  EXPECT_GT(Headless::PresentCount(early), 0);
}

TEST_F(BackendStartTest, ADisplayThatCannotOpenIsReportedAtTheFirstNeedOnly) {
  bool installed = false;
  String reported;
  StartDisplayBackend(
      [](String& Error, std::vector<TMonitorDesc>&) {
        Error = u"cannot open the display :7";
        return false;
      },
      [&] { installed = true; }, [&](const String& Error) { reported = Error; });
  // The layer goes on without one until then.
  HWND early = Create(TRect(0, 0, 50, 50));
  ASSERT_TRUE(early);
  try {
    GetMonitorCount();
    FAIL() << "no error raised";
  } catch (const EDisplayUnavailable& e) {
    EXPECT_EQ(e.GetMessage(), u"cannot open the display :7");
  }
  EXPECT_EQ(reported, u"cannot open the display :7");
  EXPECT_FALSE(installed);
  // Raised once: what runs after it (unwinding, a message box) finds the default monitor.
  EXPECT_EQ(GetMonitorCount(), 1);
  EXPECT_EQ(GetDisplayBackend(), nullptr);
}

}  // namespace
