// The tray icon on a real X server, the pointer moved by xdotool: the icon lies in the panel,
// another program, where no input of ours follows the pointer; its hover still ends once the
// pointer moves away.
#include <gtest/gtest.h>

#include <string>

#include "../UiTestSupport.h"
#include "os/OS.Input.h"
#include "os/OS.Windows.h"
#include "support/DisplayLoop.h"
#include "support/Xvfb.h"
#include "support/XvfbBackend.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/controls/ZCL.UI.TrayIcon.h"

namespace {

// Shows nothing: the panel's side is not what is tested.
class TQuietTrayIconImpl : public TZCLTrayIconImpl {
  ZCL_CLASS(TQuietTrayIconImpl, TZCLTrayIconImpl)
 public:
  using TZCLTrayIconImpl::TZCLTrayIconImpl;
  void ShowBalloon(const String&, const String&, TZCLTrayIconBalloonKind) override {}
  void Update(Integer) override {}
};

TEST(TrayIconX11, HoverEndsWhenThePointerMovesAwayOverAnotherProgram) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  const TZCLTrayIconImplFactory previous = ZCLTrayIconImplClass;
  ZCLTrayIconImplClass = [](TZCLTrayIcon* Owner) -> TZCLTrayIconImpl* { return new TQuietTrayIconImpl(Owner); };
  TOwned<TZCLTrayIcon> icon(Create<TZCLTrayIcon>(static_cast<TComponent*>(nullptr)));
  Integer enters = 0, exits = 0;
  struct TCounter {
    Integer* Value;
    void Inc(TObject*) { ++*Value; }
  } enter{&enters}, exit{&exits};
  icon->OnMouseEnter = TNotifyEvent(&enter, &TCounter::Inc);
  icon->OnMouseExit = TNotifyEvent(&exit, &TCounter::Inc);
  // A window of the program, away from the pointer's way, as the program always has one.
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBorderStyle(bsNone);
  form->SetBounds(10, 700, 40, 40);
  form->Show();
  Settle();
  const std::string& display = DisplayTestServer().Display();
  const auto moveTo = [&](TPoint P) {
    ASSERT_EQ(RunX11Tool(display, {"xdotool", "mousemove", std::to_string(P.X), std::to_string(P.Y)}), 0);
    EXPECT_TRUE(PumpUntil([&] {
      TPoint p;
      GetCursorPos(p);
      return p == P;
    }));
  };
  TPoint p;
  GetCursorPos(p);
  moveTo(TPoint(1000, 5));  // onto the icon, as the panel tells with a move
  icon->ProcessMouseMessage(WM_MOUSEMOVE);
  EXPECT_EQ(enters, 1);
  Settle();
  EXPECT_EQ(exits, 0) << "the pointer stays on the icon";
  moveTo(TPoint(500, 400));
  EXPECT_TRUE(PumpUntil([&] { return exits == 1; }));
  EXPECT_EQ(enters, 1);
  icon.reset();
  ZCLTrayIconImplClass = previous;
}

}  // namespace
