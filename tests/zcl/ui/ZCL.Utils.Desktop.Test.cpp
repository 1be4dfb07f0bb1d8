#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"

namespace {

// Two monitors for the test, one again afterwards.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMonitors(THeadlessConfig::Dual(96, 144).Monitors); }
  void TearDown() override {
    SetTaskBar(nullptr);
    SetMonitors(THeadlessConfig::Single(96).Monitors);
  }
};

TEST_F(DesktopTest, MonitorsAlwaysAnswer) {
  const TRect primary(0, 0, 1920, 1080), second(1920, 0, 3840, 1080);
  EXPECT_EQ(GetPrimaryMonitorBounds(), primary);
  EXPECT_EQ(GetMonitorBoundsAtPoint(TPoint(5000, 10)), second);  // nearest
  EXPECT_EQ(GetMonitorBoundsByIndex(1), second);
  EXPECT_EQ(GetMonitorBoundsByIndex(-1), primary);
  EXPECT_EQ(GetMonitorBoundsByIndex(2), primary);
  EXPECT_EQ(MonitorFromRectSafe(TRect(1800, 0, 2100, 10))->GetBoundsRect(), second);  // by the centre
  EXPECT_EQ(GetWorkAreaAtPoint(TPoint(2000, 5)), TRect(1920, 0, 3840, 1040));
}

TEST_F(DesktopTest, MoveRectIntoMonitor) {
  EXPECT_EQ(MoveRectIntoMonitor(TRect(-100, 10, 200, 110)), TRect(0, 10, 300, 110));
  EXPECT_EQ(MoveRectIntoMonitor(TRect(1800, 1000, 1900, 1100)), TRect(1800, 980, 1900, 1080));
  // Wider than the monitor: ends at the monitor's right edge.
  EXPECT_EQ(MoveRectIntoMonitor(TRect(-50, 0, 2050, 100)), TRect(-180, 0, 1920, 100));
}

TEST_F(DesktopTest, TaskBarAndFreeArea) {
  const TZCLTaskBarInfo info = GetTaskBarInfo();
  EXPECT_EQ(info.Bounds, TRect(0, 1040, 1920, 1080));
  EXPECT_EQ(info.Edge, 3u);
  EXPECT_FALSE(info.AutoHide);
  EXPECT_EQ(GetMonitorFreeArea(TPoint(10, 10)), TRect(0, 0, 1920, 1040));
  // The task bar lies on the other monitor.
  EXPECT_EQ(GetMonitorFreeArea(TPoint(2000, 10)), TRect(1920, 0, 3840, 1080));

  TTaskBarDesc left{TRect(0, 0, 60, 1080), ABE_LEFT, false};
  SetTaskBar(&left);
  EXPECT_EQ(GetMonitorFreeArea(TPoint(10, 10)), TRect(60, 0, 1920, 1080));
  left.AutoHide = true;
  SetTaskBar(&left);
  EXPECT_TRUE(GetTaskBarInfo().AutoHide);
  EXPECT_EQ(GetMonitorFreeArea(TPoint(10, 10)), TRect(0, 0, 1920, 1080));
}

TEST_F(DesktopTest, FullScreenForegroundWindow) {
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 1920, 1040);  // maximized-like: the task bar keeps its strip
  form->Show();
  SetForegroundWindow(form->GetHandle());
  Headless::RunUntilIdle();
  EXPECT_FALSE(IsFullScreenAppActive());
  form->SetBounds(0, 0, 1920, 1080);
  EXPECT_TRUE(IsFullScreenAppActive());
  EXPECT_TRUE(IsFullScreenAppActive(GetPrimaryMonitor()));
  EXPECT_FALSE(IsFullScreenAppActive(MonitorFromIndexSafe(1)));
  EXPECT_FALSE(IsDesktopWindow(form->GetHandle()));
}

// Another program's window in front counts as full screen when it covers its monitor or the
// desktop shows it full screen; the desktop itself never does; the monitor must be its own.
TEST_F(DesktopTest, AnotherProgramsFullScreenWindow) {
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBounds(100, 100, 400, 300);
  form->Show();
  SetForegroundWindow(form->GetHandle());
  Headless::RunUntilIdle();
  struct TCase {
    TRect Bounds;
    bool FullScreen, Desktop;
    bool Expected, OnPrimary, OnSecond;
  } cases[] = {
      {TRect(0, 0, 1920, 1080), false, false, true, true, false},
      {TRect(1920, 0, 3840, 1080), false, false, true, false, true},
      {TRect(100, 100, 900, 700), false, false, false, false, false},
      {TRect(1920, 0, 3840, 1040), true, false, true, false, true},  // not resized yet
      {TRect(0, 0, 1920, 1080), false, true, false, false, false},
  };
  for (const TCase& c : cases) {
    TForeignWindowInfo foreign;
    foreign.Bounds = c.Bounds;
    foreign.FullScreen = c.FullScreen;
    foreign.Desktop = c.Desktop;
    Headless::SetForeignForeground(&foreign);
    EXPECT_EQ(IsFullScreenAppActive(), c.Expected) << c.Bounds.Left << "," << c.Bounds.Bottom;
    EXPECT_EQ(IsFullScreenAppActive(GetPrimaryMonitor()), c.OnPrimary) << c.Bounds.Left << "," << c.Bounds.Bottom;
    EXPECT_EQ(IsFullScreenAppActive(MonitorFromIndexSafe(1)), c.OnSecond) << c.Bounds.Left << "," << c.Bounds.Bottom;
  }
  // The program's own window in front again: it is not full screen.
  Headless::SetForeignForeground(nullptr);
  EXPECT_FALSE(IsFullScreenAppActive());
}

TEST_F(DesktopTest, Cursor) {
  Headless::MouseMove(TPoint(300, 200));
  Headless::RunUntilIdle();
  EXPECT_EQ(GetMouseCursorPos(), TPoint(300, 200));
  EXPECT_GT(GetCursorSize().cx, 0);
}

}  // namespace
