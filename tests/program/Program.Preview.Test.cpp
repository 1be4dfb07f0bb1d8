// The live preview of the running editor: its player actions, as a skin's buttons run them, reach
// the running lines, the visualization and the files of the demonstration playlists.
#include <gtest/gtest.h>

#include <vector>

#include "os/backends/headless/OS.Headless.h"
#include "program/ProgramFixture.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/base/ZCL.Timers.h"
#include "zeph/playlists/ZEPH.FilesRemover.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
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
  static void WaitForTasks() {
    for (int i = 0; i < 1000 && (TaskDispatcher()->GetActiveCount() || TaskDispatcher()->GetQueuedCount()); ++i) {
      Headless::Advance(10);
      RunUntilIdle();
    }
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

// The preview's "delete physically" actions ask first and then remove the entries with their
// files: the active playlist's selection, and the playing entry.
TEST_F(PreviewTest, DeletePhysicallyActionsAskAndRemoveTheEntries) {
  StartEditor();
  std::vector<String> asked, reported;
  const auto savedAsk = TZEPHFilesRemoverTool::Ask;
  const auto savedReport = TZEPHFilesRemoverTool::Report;
  bool answer = false;
  TZEPHFilesRemoverTool::Ask = [&](void*, const String&, const String& Text) {
    asked.push_back(Text);
    return answer;
  };
  TZEPHFilesRemoverTool::Report = [&](const String&, const String& Text) { reported.push_back(Text); };
  TZEPHPlaylistController* controller = PlaylistController();
  TZEPHPlaylistStorage* active = controller->GetActiveStorage();
  ASSERT_NE(active, nullptr);
  TZEPHPlaylistItems* items = active->GetItems();
  const Integer count = items->GetCount();
  ASSERT_GE(count, 6);
  const String first = items->Get(0)->GetFileName(), second = items->Get(5)->GetFileName();
  items->Get(0)->SetSelected(true);
  items->Get(5)->SetSelected(true);

  ASSERT_NE(Action(u"acPlaylistDeleteSelectedPhysically"), nullptr);
  Action(u"acPlaylistDeleteSelectedPhysically")->Execute();  // refused
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(items->GetCount(), count);
  answer = true;
  Action(u"acPlaylistDeleteSelectedPhysically")->Execute();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[1].find(u"1. "), String::npos);
  EXPECT_NE(asked[1].find(u"2. "), String::npos);
  EXPECT_EQ(items->GetCount(), count - 2);
  for (Integer i = 0; i < items->GetCount(); ++i) {
    EXPECT_NE(items->Get(i)->GetFileName(), first);
    EXPECT_NE(items->Get(i)->GetFileName(), second);
  }

  TZEPHPlaylistItem* playing = controller->GetPlayingEntry();
  ASSERT_NE(playing, nullptr);
  const String played = playing->GetFileName();
  TZEPHPlaylistStorage* storage = controller->GetPlayingStorage();
  const Integer playingCount = storage->GetItems()->GetCount();
  ASSERT_NE(Action(u"acPlayableFileDeletePhysically"), nullptr);
  Action(u"acPlayableFileDeletePhysically")->Execute();
  EXPECT_EQ(asked.size(), 3u);
  ASSERT_EQ(storage->GetItems()->GetCount(), playingCount - 1);
  for (Integer i = 0; i < storage->GetItems()->GetCount(); ++i)
    EXPECT_NE(storage->GetItems()->Get(i)->GetFileName(), played);
  // The remover's task ends (what it reports, if anything, goes to this test's hook).
  WaitForTasks();
  RunUntilIdle();
  TZEPHFilesRemoverTool::Ask = savedAsk;
  TZEPHFilesRemoverTool::Report = savedReport;
}

}  // namespace
