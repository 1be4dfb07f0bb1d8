// What the running editor's skin engine hears from the rest of the program: the core's notice of
// a loaded skin, the application's light and dark appearance, a change of language, the loaded
// skin's manifest, and the preview's emulated player.
#include <gtest/gtest.h>

#include <vector>

#include "program/ProgramFixture.h"
#include "zse/controls/ZSE.Controls.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zeph/core/ZEPH.Core.Interfaces.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zeph/playlists/ZEPH.Playlists.Queue.h"
#include "zephse/project/ProjectTestSupport.h"
#include "zephse/project/ZEPHSE.Project.CheckSum.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

class TCoreMessages : public TInterfacedObject, public IZEPHMessageHook {
  ZCL_CLASS(TCoreMessages, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHMessageHook)
 public:
  void CoreMessage(Cardinal Message, Integer, void*, HRESULT&) override { Messages.push_back(Message); }
  std::vector<Cardinal> Messages;
};

// A main scene of the loaded skin that counts how often its colours were applied again.
class TCountingScene : public TZSEMainScene {
  ZCL_CLASS(TCountingScene, TZSEMainScene)
 public:
  using TZSEMainScene::TZSEMainScene;
  Integer Applied = 0;

 protected:
  void ColorsApplied() override {
    ++Applied;
    TZSEMainScene::ColorsApplied();
  }
};

using EngineTest = TProgramTest;

// The skin the editor opens at start is announced to the core's receivers.
TEST_F(EngineTest, TheCoreHearsThatASkinLoaded) {
  IPtr<TCoreMessages> log(::Create<TCoreMessages>());
  TZEPHCore::Instance()->GetDispatcher()->Hook(log.get());
  StartEditor();
  TZEPHCore::Instance()->GetDispatcher()->Unhook(log.get());
  EXPECT_NE(std::find(log->Messages.begin(), log->Messages.end(), ZEPH_EVENT_SKIN_LOADED), log->Messages.end());
}

// Switching to the dark appearance reaches the skin's main scene; a new language brings the
// skin's own texts into the program's language.
TEST_F(EngineTest, NightModeAndLanguageReachTheLoadedSkin) {
  StartEditor();
  TCountingScene* scene = TCustomForm::CreateNew<TCountingScene>(nullptr);
  const TZCLBoolean dark = TZCLApplication::GetDarkMode();
  TZCLApplication::SetDarkMode(TZCLApplication::IsDarkMode() ? TZCLBoolean::False : TZCLBoolean::True);
  EXPECT_EQ(scene->Applied, 1);
  TZCLApplication::SetDarkMode(dark);
  Free(scene);

  // A skin's link to the night mode of the player's main window reads the appearance.
  TZSEBaseForm* main = SkinManager()->FindForm(u"ZEPHMainForm");
  ASSERT_NE(main, nullptr);
  TZSEComponent* element = ::Create<TZSEComponent>(nullptr);
  element->GetBindings()->AddLink(main, u"NightMode", u"Checked");
  for (const TZCLBoolean mode : {TZCLBoolean::True, TZCLBoolean::False}) {
    TZCLApplication::SetDarkMode(mode);
    bool night = !TZCLApplication::IsDarkMode();
    EXPECT_TRUE(element->GetBindings()->GetDataAsBoolean(u"Checked", night)) << "the main form has the service";
    EXPECT_EQ(night, TZCLApplication::IsDarkMode());
  }
  TZCLApplication::SetDarkMode(dark);
  Free(element);

  TZCLIniFile* english = SkinManager()->GetLocalizations()->Add(u"English");
  english->WriteString(u"SkinTexts", u"Greeting", u"Hello from the skin");
  EXPECT_EQ(LangGet(u"SkinTexts", u"Greeting", u"none"), u"none");
  LangFile()->LangChanged();
  EXPECT_EQ(LangGet(u"SkinTexts", u"Greeting", u"none"), u"Hello from the skin");
  SkinManager()->GetLocalizations()->Clear();
}

// The loaded skin's manifest is the one skin controls, popup menus and the package builder read:
// its compatibility mode, and the scale factors whose image variants a built package keeps.
TEST_F(EngineTest, TheLoadedSkinsManifestIsTheCurrentOne) {
  StartEditor();
  TZSESkinManifest* manifest = SkinManager()->GetManifest();
  EXPECT_EQ(TZSESkinManifest::GetCurrent(), manifest);
  manifest->SetCompatibilityMode(cmv400);
  EXPECT_EQ(TZSEControl::CompatibilityMode(), cmv400);
  manifest->SetSupportedScaleFactors(TZSEScaleFactors{sf200});
  auto resources = Make<TZSEOptimizedSkinResources>();
  EXPECT_EQ(resources->GetDPIs(), (std::vector<Integer>{96, 192}));
  manifest->Reset();
}

// The preview starts stopped: the cursor entry of the active demonstration playlist waits in the
// playback queue, and no playlist or entry is the playing one.
TEST_F(EngineTest, ThePreviewsCursorEntryIsQueuedButNothingPlays) {
  StartEditor();
  TZEPHPlaylistController* controller = PlaylistControllerIfExists();
  ASSERT_NE(controller, nullptr);
  TZEPHPlaylistStorage* active = controller->GetActiveStorage();
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->GetName().substr(0, 10), u"Playlist 5");
  EXPECT_EQ(controller->GetPlayingStorage(), nullptr);
  EXPECT_EQ(controller->GetPlayingEntry(), nullptr);
  ASSERT_EQ(controller->GetQueue()->Count(), 1);
  EXPECT_EQ(controller->GetQueue()->Items(0), active->GetPlaybackCursorItem());
}

}  // namespace
