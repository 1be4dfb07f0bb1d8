// The desktop's appearance, told by a fake settings portal on a private bus, reaching an open
// form: dark mode, the accent colour and the colour schema made from it.

#include <gtest/gtest.h>

#include <chrono>

#include "UiTestSupport.h"
#include "os/FakePortal.h"
#include "os/OS.Desktop.h"
#include "os/PrivateBus.h"
#include "os/backends/dbus/OS.DBusPortal.h"
#include "os/backends/headless/OS.Headless.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.UI.Forms.h"

namespace {

// Records the schemas the form gives its components.
class TSchemaProbe : public TZCLCustomControl {
  ZCL_CLASS(TSchemaProbe, TZCLCustomControl)
 public:
  using TZCLCustomControl::TZCLCustomControl;
  // Holds the schemas in order of arrival, so back() is the latest one the form passed down.
  std::vector<TZCLColorSchema> Seen;
  void ApplyColorSchema(const TZCLColorSchema& Schema) override {
    Seen.push_back(Schema);
    inherited::ApplyColorSchema(Schema);
  }
};

template <class F>
bool WaitUntil(F Ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);  // a guard only
  while (!Ready() && std::chrono::steady_clock::now() < end) {
    // Waiting in short rounds and then running the queued messages lets a change reach the form; a
    // plain sleep would leave those messages unhandled.
    MsgWaitForReady(nullptr, 50, QS_ALLINPUT);
    Headless::RunUntilIdle();
  }
  // Asked once more after the loop, so a condition met in the last round still counts when the
  // time is up.
  return Ready();
}

TEST(ZclDesktopAppearance, ThePortalsSchemeAndAccentReachAnOpenForm) {
  TPrivateBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "dbus-daemon could not start";
  TPortalValues values;  // dark, accent (0.2, 0.4, 0.6)
  // The callback holds values by reference, so a later change to them shows in the next answer;
  // values must outlive the portal.
  TFakeService portal(bus.Address(), "org.freedesktop.portal.Desktop",
                      [&](DBusMessage* M) { return AnswerReadAll(M, values); });
  ASSERT_TRUE(portal.Ok());
  TOwned<TZCLForm> form(TCustomForm::CreateNew<TZCLForm>(nullptr));
  auto* probe = new TSchemaProbe(form.get());
  form->HandleNeeded();
  TZCLApplication::SetUseNativeColorSchema(true);
  ASSERT_FALSE(TZCLApplication::IsDarkMode());
  // Drops the schemas given while the form was set up, so what is found later came after the host
  // started.
  probe->Seen.clear();

  auto host = CreateDBusAppearanceHost(bus.Address());
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(WaitUntil([] { return TZCLApplication::IsDarkMode(); }));
  BOOL darkFrame = 0;
  ASSERT_EQ(DwmGetWindowAttribute(form->GetHandle(), DWMWA_USE_IMMERSIVE_DARK_MODE, &darkFrame, sizeof darkFrame), S_OK);
  EXPECT_TRUE(darkFrame);
  // Each part is scaled by 255: 0.2 gives 0x33, 0.4 gives 0x66 and 0.6 gives 0x99, below a full
  // alpha of 0xFF.
  EXPECT_EQ(TZCLApplication::GetAccentColor(), 0xFF336699u);
  ASSERT_FALSE(probe->Seen.empty());
  EXPECT_EQ(probe->Seen.back(), TZCLColorSchema::FromColor(0xFF336699u));

  {
    // The portal's callback uses the same values, so they change under the lock, which the block
    // releases before the signal is built from them.
    std::lock_guard lock(values.Lock);
    values.Accent[0] = 0.8;
    values.Accent[1] = values.Accent[2] = 0.2;
  }
  portal.Emit(SettingChanged("org.freedesktop.appearance", "accent-color", values));
  // 0.8 times 255 is 204, or 0xCC, and 0.2 gives 0x33 twice.
  EXPECT_TRUE(WaitUntil([] { return TZCLApplication::GetAccentColor() == 0xFFCC3333u; }));
  EXPECT_EQ(probe->Seen.back(), TZCLColorSchema::FromColor(0xFFCC3333u));

  // The appearance is shared by the whole process. The host goes first so that it cannot report
  // again over the defaults restored below for later tests.
  host.reset();
  SetDesktopAppearance(TDesktopAppearance());
  TZCLApplication::SetUseNativeColorSchema(false);
  TZCLApplication::SetColorSchema(TZCLColorSchema::Default());
  TZCLApplication::UpdateSystemSettings();
  Headless::RunUntilIdle();
}

}  // namespace
