// What the desktop tells of itself on a real X server: another program's full-screen window, and
// the cursor's picture a hint at the pointer goes below.
#include <gtest/gtest.h>

#include <string>

#include "../UiTestSupport.h"
#include "os/OS.Input.h"
#include "support/DisplayLoop.h"
#include "support/X11Requests.h"
#include "support/Xvfb.h"
#include "support/XvfbBackend.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.UI.HintWindow.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"

namespace {

// The program's own window, in front as far as the program knows.
TOwned<TForm> ShowOwnWindow() {
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBorderStyle(bsNone);
  form->SetBounds(40, 40, 300, 200);
  form->Show();
  SetForegroundWindow(form->GetHandle());
  Settle();
  return form;
}

// The window the window manager names active is another program's: full screen when the desktop
// shows it so, never when it is the desktop itself. No manager runs here: the test names it.
TEST(DesktopX11, AnotherProgramsFullScreenWindowIsSeen) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  TOwned<TForm> form = ShowOwnWindow();
  const std::string& display = DisplayTestServer().Display();
  const TRect screen = GetPrimaryMonitorBounds();
  EXPECT_FALSE(IsFullScreenAppActive());
  struct TCase {
    TRect Bounds;
    bool FullScreen, Desktop, Expected;
  } cases[] = {
      {screen, true, false, true},  // a video played full screen
      {TRect(100, 100, 500, 400), false, false, false},
      {screen, false, true, false},  // the desktop's own window
  };
  for (const TCase& c : cases) {
    TX11ForeignWindow other(display, c.Bounds.Left, c.Bounds.Top, c.Bounds.Width(), c.Bounds.Height(), c.FullScreen,
                            c.Desktop);
    ASSERT_TRUE(other.IsOpen());
    other.Activate();
    EXPECT_EQ(IsFullScreenAppActive(), c.Expected) << c.Bounds.Width() << " " << c.Desktop;
    EXPECT_EQ(IsFullScreenAppActive(GetPrimaryMonitor()), c.Expected) << c.Bounds.Width() << " " << c.Desktop;
  }
  // The window named active went away: the program's own counts again.
  EXPECT_FALSE(IsFullScreenAppActive());
  ASSERT_TRUE(ClearActiveWindow(display));
  EXPECT_FALSE(IsFullScreenAppActive());
}

class TOwnedHints : public TZCLHintController {
  ZCL_CLASS(TOwnedHints, TZCLHintController)
 public:
  using TZCLHintController::TZCLHintController;
  TControl* Owner = nullptr;

 protected:
  TControl* GetOwnerControl(TObject*, const TZCLHintData&) override { return Owner; }
};

// A hint at the pointer sits just below the cursor's picture as the server shows it, not below a
// cursor's whole box.
TEST(DesktopX11, HintAtThePointerSitsBelowTheCursorsPicture) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  TOwned<TForm> form = ShowOwnWindow();
  auto* control = Create<TZCLCustomControl>(static_cast<TComponent*>(form.get()));
  control->SetParent(form.get());
  control->SetBounds(0, 0, 300, 200);
  Settle();
  const std::string& display = DisplayTestServer().Display();
  const TPoint pointer(150, 120);
  ASSERT_EQ(RunX11Tool(display, {"xdotool", "mousemove", std::to_string(pointer.X), std::to_string(pointer.Y)}), 0);
  ASSERT_TRUE(PumpUntil([&] {
    TPoint p;
    GetCursorPos(p);
    return p == pointer;
  }));
  Settle();
  const int rows = ShownCursorRowsBelowHotSpot(display);
  if (rows < 0) GTEST_SKIP() << "the server does not show its cursor (no XFIXES)";

  TOwned<TOwnedHints> hints(Create<TOwnedHints>(static_cast<TComponent*>(nullptr)));
  hints->Owner = control;
  TZCLHintData data = InitHintInfo();
  data.Delay = 1;
  data.Text = u"At the pointer";
  hints->Update(control, pointer, data);
  ASSERT_TRUE(PumpUntil([&] { return hints->IsShown(); }));
  EXPECT_EQ(hints->GetHintWindow()->GetBoundsRect().Top, pointer.Y + rows) << rows << " rows below the hot spot";
}

}  // namespace
