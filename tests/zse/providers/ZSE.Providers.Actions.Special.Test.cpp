/*
 * Checks four actions through their own getters and through the services they publish as binding
 * providers. The tests change an action or its surroundings, then read back its values, in some
 * cases with the names a TAttached client recorded. Only the about test runs on the fake player.
 * The toggle tests work on real scenes: the action learns its form from its item during an update,
 * so an update has to come before the form or its state is read.
 */
#include <gtest/gtest.h>

#include "ProviderTestSupport.h"
#include "zse/providers/ZSE.Providers.Actions.Special.h"
#include "vcl/VCL.Messages.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Layout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.h"

namespace {
using TSpecialActionTest = TPlayerFixture;
}

TEST_F(TSpecialActionTest, AboutActionRunsCommand6AndReadsTheVersion) {
  // One entry serves twice: the fake player looks it up for the ZEPH_CMD_IS_ENABLED query that
  // names the command, and again when the command itself arrives as a message.
  Player->Commands[TZSEAboutAction::AboutCommand] = true;
  TOwned<TZSEAboutAction> about(Create<TZSEAboutAction>(nullptr), &Free);
  EXPECT_EQ(Service<IZSEBindingServiceDataInteger>(about.get(), u"Version")->GetIntegerValue(), 5400);
  EXPECT_TRUE(about->GetEnabled());
  EXPECT_TRUE(about->Execute());
  EXPECT_TRUE(Sent("6:0"));
}

TEST(PlaybackModeAction, GlobalStateAnnouncesChanges) {
  TOwned<TZSEPlaybackModeAction> action(Create<TZSEPlaybackModeAction>(nullptr), &Free);
  TAttached client(action.get());
  action->SetGlobalStateIndex(2);
  // Repeats the value and must stay silent: Take returns one name for the two calls.
  action->SetGlobalStateIndex(2);
  EXPECT_EQ(client.Take(), TNames{u"GlobalState"});
  EXPECT_EQ(Service<IZSEBindingServiceDataInteger>(action.get(), u"GlobalState")->GetIntegerValue(), 2);
}

TEST(RadioCapAction, StatisticsComeFromTheHostAtEveryBlink) {
  TOwned<TZSERadioCapAction> action(Create<TZSERadioCapAction>(nullptr), &Free);
  auto name = Service<IZSEBindingServiceDataText>(action.get(), u"RecordingFileName");
  EXPECT_FALSE(Service<IZSEBindingServiceAccessibility>(action.get(), u"RecordingFileName")->GetAccessible());
  struct Stats {
    int Calls = 0;
  } stats;
  // The lambda captures nothing, so the unary plus turns it into a plain function pointer; the
  // event passes &stats back to it as S.
  action->OnGetStats = TZSERadioCapGetStatsEvent(
      &stats, +[](Stats* S, TObject*, String& FileName, Single& Duration, Int64& Size) {
        ++S->Calls;
        FileName = u"/music/records/Station 1.mp3";
        Duration = 65;
        Size = 1048576;
      });
  TAttached client(action.get());
  action->Flash();
  EXPECT_EQ(stats.Calls, 1);
  // The names are compared as a list, so their order counts as well.
  EXPECT_EQ(client.Take(), (TNames{u"Flashing", u"RecordingDuration", u"RecordingFileName", u"RecordingFileSize"}));
  // The text is the last part of the path alone. Below, 1048576 bytes read as 1 (1024 * 1024), and
  // 65 seconds as 00:01:05.
  EXPECT_EQ(name->GetTextValue(), u"Station 1.mp3");
  EXPECT_TRUE(Service<IZSEBindingServiceAccessibility>(action.get(), u"RecordingFileName")->GetAccessible());
  EXPECT_EQ(Service<IZSEBindingServiceDataInteger>(action.get(), u"RecordingFileSize")->GetIntegerValue(), 1);
  EXPECT_EQ(Service<IZSEBindingServiceDataText>(action.get(), u"RecordingDuration")->GetTextValue(), u"00:01:05");
}

TEST(ToggleContainerAction, ShowsAndHidesTheFormOfItsItem) {
  TZSEScene* child = TCustomForm::CreateNew<TZSEScene>(nullptr);
  child->SetName(u"Equalizer");
  TZSEScene* main = TCustomForm::CreateNew<TZSEMainScene>(nullptr);
  main->SetName(u"Main");
  auto* action = Create<TZSEToggleContainerVisibilityAction>(nullptr);
  action->SetItem(child->GetLayout());
  EXPECT_TRUE(action->Update());
  EXPECT_TRUE(action->GetEnabled());
  EXPECT_FALSE(action->GetChecked());
  EXPECT_EQ(action->GetStateIndex(), 0);
  child->SetDisplayName(u"Equalizer window");
  EXPECT_EQ(action->GetCaption(), u"Equalizer window");
  EXPECT_TRUE(action->Execute());
  EXPECT_TRUE(child->GetSceneVisible());
  // Execute has shown the form; the check and the state index are read after one more update,
  // which brings them in line with it.
  action->Update();
  EXPECT_TRUE(action->GetChecked());
  EXPECT_EQ(action->GetStateIndex(), 1);

  // An item of the main form leaves the action disabled and hidden.
  action->SetItem(main->GetLayout());
  EXPECT_FALSE(action->Update());
  EXPECT_FALSE(action->GetEnabled());
  EXPECT_FALSE(action->GetVisible());
  EXPECT_FALSE(action->Execute());

  // A freed form and item are let go.
  action->SetItem(child->GetLayout());
  action->Update();
  // The child goes while the action still points at its layout, so both pointers have to be
  // cleared by the destruction itself, with no update in between.
  Free(child);
  EXPECT_EQ(action->GetItem(), nullptr);
  EXPECT_EQ(action->GetForm(), nullptr);
  Free(action);
  Free(main);
}

// A skin's toggle is one of its providers, which belong to no form: the main scene's action
// update (the framework's idle pass) links it to its form, so that running it, as the skin's
// button does, shows the form, and its check follows the form.
TEST(ToggleContainerAction, ASkinsToggleFollowsItsFormThroughTheMainScenesUpdate) {
  TZSEManager* manager = SkinManager();
  TOwned<TZSESkin> empty(Create<TZSESkin>(), &Free);
  manager->LoadFromSkin(empty.get());
  manager->CreateForm(u"Main");
  TZSEScene* panel = manager->CreateForm(u"Panel");
  panel->SetDisplayName(u"Panel window");
  auto* box = Create<TZSELayoutContainer>();
  box->SetName(u"Box");
  // The item sits inside the panel's layout, so the form has to be found from a nested item.
  box->SetParent(panel->GetLayout());
  static_cast<TZSEToggleContainerVisibilityAction*>(
      manager->CreateProvider(u"acTogglePanel", TZSEToggleContainerVisibilityAction::StaticClass()))
      ->SetItem(box);
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  manager->SaveToSkin(skin.get());
  // The objects are looked up by name after this load; the pointers taken before it are not used
  // again.
  manager->LoadFromSkin(skin.get());

  auto* toggle = dynamic_cast<TZSEToggleContainerVisibilityAction*>(manager->FindObject(u"acTogglePanel"));
  auto* main = dynamic_cast<TZSEScene*>(manager->FindForm(u"Main"));
  panel = dynamic_cast<TZSEScene*>(manager->FindForm(u"Panel"));
  ASSERT_TRUE(toggle && main && panel);
  ASSERT_EQ(manager->GetMainForm(), main);
  ASSERT_NE(toggle->GetItem(), nullptr);
  main->SetSceneVisible(true);
  panel->SetSceneVisible(false);
  Headless::RunUntilIdle();
  const auto idle = [&] { main->Perform(CM_ACTIONUPDATE, 0, 0); };
  idle();
  EXPECT_EQ(toggle->GetForm(), panel);
  EXPECT_EQ(toggle->GetCaption(), u"Panel window");
  EXPECT_TRUE(toggle->GetEnabled());
  EXPECT_FALSE(toggle->GetChecked());
  EXPECT_TRUE(toggle->Execute());
  EXPECT_TRUE(panel->GetSceneVisible());
  idle();
  EXPECT_TRUE(toggle->GetChecked());
  EXPECT_EQ(toggle->GetStateIndex(), 1);
  // The panel's own update does not run them again.
  toggle->SetChecked(false);
  // Unchecked contradicts the visible panel on purpose: an update that reached the toggle would
  // check it again.
  panel->Perform(CM_ACTIONUPDATE, 0, 0);
  EXPECT_FALSE(toggle->GetChecked());
  manager->UnloadSkin();
}
