// The live preview of the running editor: its player actions, as a skin's buttons run them, reach
// the running lines and the visualization.
#include <gtest/gtest.h>

#include <vector>

#include "os/backends/headless/OS.Headless.h"
#include "program/ProgramFixture.h"
#include "zcl/base/ZCL.Timers.h"
#include "zephse/preview/ZEPHSE.Preview.Companions.h"
#include "zephse/preview/ZEPHSE.Preview.Providers.h"
#include "zse/controls/ZSE.Controls.RunningLine.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/providers/ZSE.Providers.Actions.h"
#include "zse/providers/ZSE.Providers.RunningLine.h"

namespace {

struct PreviewTest : TProgramTest {
  TZSEMainScene* Main() { return dynamic_cast<TZSEMainScene*>(SkinManager()->FindForm(u"ZEPHMainForm")); }
  // The preview's own main form, which holds the player's actions.
  static TZSEAction* Action(const char16_t* Name) {
    auto* scene = dynamic_cast<TComponent*>(SkinManager()->FindForm(u"ZEPHMainForm"));
    return scene ? dynamic_cast<TZSEAction*>(scene->FindComponent(Name)) : nullptr;
  }
  // A control of class T on a client container of the skin's main form.
  template <class T>
  T* AddControl(const char16_t* Name) {
    auto* client = ::Create<TZSELayoutContainer>();
    client->SetName(SkinManager()->GenerateUniqueName(u"Client"));
    client->SetAlignment(laClient);
    client->SetParent(Main()->GetLayout());
    auto* control = ::Create<T>(nullptr);
    control->SetName(Name);
    control->GetPlaceInfo()->GetSize()->SetValue(TSize(120, 20));
    control->SetParent(client);
    RunUntilIdle();
    return control;
  }
};

// Play and Stop start the running lines over: the text slides in from the top again.
TEST_F(PreviewTest, PlayAndStopSlideTheRunningLinesInAgain) {
  StartEditor();
  ASSERT_NE(Main(), nullptr);
  TZSERunningLineController::Instance()->SetText(u"Artist - Title");
  auto* line = AddControl<TZSERunningLine>(u"Line");
  for (const char16_t* action : {u"acPlayerPlay", u"acPlayerStop"}) {
    SCOPED_TRACE(StringToUTF8(action));
    for (int i = 0; i < 400 && line->IsShowing(); ++i) TZSERunningLineController::Instance()->GetTimer()->DoTimer();
    ASSERT_FALSE(line->IsShowing()) << "the text never settles";
    ASSERT_NE(Action(action), nullptr);
    Action(action)->Execute();
    EXPECT_TRUE(line->IsShowing());
    EXPECT_EQ(line->GetTextPosition().Y, -line->GetHeight());
  }
}

// The skin's full-screen action of the preview's visualization switches full screen on and off.
TEST_F(PreviewTest, TheVisualizationsFullScreenActionToggles) {
  StartEditor();
  ASSERT_NE(Action(u"acPlayerPlay"), nullptr);
  Action(u"acPlayerPlay")->Execute();
  TZEPHSEVisualProvider* provider = TZEPHSEProviders::VisualProvider();
  ASSERT_NE(provider, nullptr);
  IPtr<IZSEBindingServiceAction> fullScreen;
  ASSERT_TRUE(GetBindingService(provider, u"FullScreen", fullScreen));
  fullScreen->Execute();
  EXPECT_TRUE(provider->GetFullScreen());
  fullScreen->Execute();
  RunUntilIdle();
  EXPECT_FALSE(provider->GetFullScreen());
  EXPECT_EQ(provider->GetFullScreenForm(), nullptr);
  Action(u"acPlayerStop")->Execute();
}

}  // namespace
