/*
 * Checks the scenes and demonstration playlists that the skin editor builds for its preview, so
 * that a skin finds the actions, providers, menus and services it binds to. The fixture builds
 * them once for the process, and the tests look components up by name in the main form's scene.
 * Sliders, the emulated player, the playlist controller and its queue are then driven through
 * those components or through small skin scripts. Because scenes and settings outlive a single
 * test, tests that change them generally restore the earlier state.
 */
#include "PreviewTestSupport.h"
#include "zse/controls/ZSE.Controls.MusicLibrary.h"
#include "zse/controls/ZSE.Controls.Playlist.h"
#include "zse/controls/ZSE.Controls.SignalDisplays.h"
#include "zse/providers/ZSE.Providers.Actions.h"
#include "zse/providers/ZSE.Providers.PlayerState.h"
#include "zse/providers/ZSE.Providers.Slider.h"
#include "zse/providers/ZSE.Providers.Visuals.h"
#include "zse/script/ZSE.Script.Program.h"
#include "zse/script/ZSE.Script.Statements.h"
#include "zeph/media/ZBL.FileInfo.Formatter.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/musiclibrary/ZEPH.ML.Manager.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zeph/playlists/ZEPH.Playlists.Queue.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"
#include "zeph/playlists/ZEPH.Playlists.Types.h"
#include "zephse/preview/ZEPHSE.Preview.Scenes.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Menus.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// The scenes and the demonstration playlists, built once as the main window builds them.
class PreviewScenes : public TPreviewFixture {
 protected:
  // The scenes register themselves with the global skin manager and stay there, so building them
  // again for the next test would duplicate them. The main scene is looked up each time, and a
  // missing one stops the test before its body.
  void SetUp() override {
    TPreviewFixture::SetUp();
    static bool built = false;
    if (!built) {
      // Set before the building starts, so an attempt that fails halfway is not repeated by the
      // next test.
      built = true;
      TZEPHSEProviders::CreateScenes();
      TZEPHSEProviders::RegisterDemoFileType();
    }
    Main = dynamic_cast<TZEPHSEMainFormScene*>(SkinManager()->FindForm(u"ZEPHMainForm"));
    ASSERT_NE(Main, nullptr);
  }
  template <class T>
  T* Find(const char16_t* Name) {
    // Gives null both for an unknown name and for a component of another type.
    return dynamic_cast<T*>(Main->FindComponent(Name));
  }
  template <class I>
  IPtr<I> Service(TZSEScene* Scene, const char16_t* Name) {
    // Asks a scene for a service by name and interface; the result is empty if the scene does not
    // offer it.
    IPtr<I> service;
    void* raw = nullptr;
    if (Scene->GetProvider()->GetService(Name, I::IID, &raw)) service = IPtr<I>(static_cast<I*>(raw));
    // GetService hands the raw pointer out with a reference of its own, and the IPtr holds
    // another. This release balances the first and must come after the IPtr is made, or the object
    // could be gone too early. It also covers a call that failed but still filled the pointer.
    if (raw) static_cast<I*>(raw)->_Release();
    return service;
  }
  TZEPHSEMainFormScene* Main = nullptr;
};

TEST(PreviewSliderTexts, ShowTheRealPlayersUnits) {
  struct TCase {
    Integer Tag;
    Single Value;
    const char16_t* Text;
  };
  // The tag picks the unit. Percentages go to whole steps, so 0.333 shows 33.00 and not 33.30, and
  // zero is shown as switched off. For 4099 the sign chooses the side and the number is shown
  // without it: -0.5 becomes "L +50.0 %".
  const TCase cases[] = {
      {4100, 0, u"(switched off)"},
      {4100, 0.333f, u"33.00 %"},
      {4101, 0.5f, u"50.00 %"},
      // Widened, the 32-bit 0.29 and 0.57 lie just below: they still show what was set.
      {4103, 0.29f, u"29.00 %"},
      {4104, 0.57f, u"57.00 %"},
      {4100, 1, u"100.00 %"},
      {4106, 1, u"1.00 X"},
      {4102, 0.25f, u"0.25 X"},
      {4105, -2.5f, u"-2.50 st"},
      {4099, 0.25f, u"R +25.0 %"},
      {4099, -0.5f, u"L +50.0 %"},
      {4099, 0, u"L = R"},
  };
  for (const TCase& c : cases) EXPECT_EQ(PreviewSliderValueText(c.Tag, c.Value), c.Text) << c.Tag << " " << c.Value;
}

TEST_F(PreviewScenes, TheMainSceneCarriesTheCatalogueInOrder) {
  Integer actions = 0, autoCheck = 0, menus = 0;
  std::vector<String> providers;
  // One pass over the components sorts them by type. The tests are independent casts, so
  // descendants of a class count too.
  for (Integer i = 0; i < Main->GetComponentCount(); ++i) {
    TComponent* c = Main->GetComponent(i);
    if (auto* action = dynamic_cast<TZSEAction*>(c)) {
      ++actions;
      autoCheck += action->GetAutoCheck() ? 1 : 0;
    }
    if (dynamic_cast<TZSEPopupMenu*>(c)) ++menus;
    if (dynamic_cast<TZSECustomProvider*>(c)) providers.push_back(c->GetName());
  }
  EXPECT_EQ(actions, 142);
  EXPECT_EQ(autoCheck, 7);
  EXPECT_EQ(menus, 28);
  // Comparing whole vectors checks the order along with the names, so a provider that is added,
  // dropped or moved makes this fail.
  EXPECT_EQ(providers,
            (std::vector<String>{u"DSPPluginInfo",  u"prvBookmarks",     u"prvEqualizer",  u"prvQFI",
                                 u"prvVisual",      u"prvPlaybackQueue", u"prvChorus",     u"prvEcho",
                                 u"prvEnhancer",    u"prvFlanger",       u"prvPitch",      u"prvReverb",
                                 u"prvSpeed",       u"prvTempo",         u"prvTrueBass",   u"prvBalance",
                                 u"prvPlayerState", u"prvVolume",        u"prvSystemTime", u"prvScheduler"}));
  for (const char16_t* name : {u"DropWheel", u"TrayControl", u"QFI", u"ContextMenu"})
    EXPECT_NE(SkinManager()->FindForm(name), nullptr);
  EXPECT_EQ(Find<TZSEAction>(u"acPlayerPlayPause")->GetTag(), 3);
  // Find would accept a descendant silently, so the exact class is compared by name: the stop
  // action is a flashing one.
  EXPECT_EQ(Find<TZSEAction>(u"acPlayerStop")->ClassName(), u"TZSEFlashingAction");
  // The main scene's arrow has to be the one the theme holds, so that a change in the theme's
  // style reaches it.
  EXPECT_EQ(Main->GetFloatArrowVert(), SkinManager()->GetTheme()->GetStyleMisc()->GetFloatArrowVert());
}

TEST_F(PreviewScenes, TheQuickInfoProviderOffersItsFiveActionsUnderTheirOwnClasses) {
  auto* qfi = Find<TZEPHSEQuickFileInfoProvider>(u"prvQFI");
  ASSERT_NE(qfi, nullptr);
  const std::pair<const char16_t*, const char16_t*> services[] = {
      {u"ActionClose", u"TZEPHSEQuickFileInfoProviderServiceActionClose"},
      {u"ActionCopyFile", u"TZEPHSEQuickFileInfoProviderServiceActionCopyFile"},
      {u"ActionCopyInfo", u"TZEPHSEQuickFileInfoProviderServiceActionCopyInfo"},
      {u"ActionEditInfo", u"TZEPHSEQuickFileInfoProviderServiceActionEditInfo"},
      {u"FileName", u"TZEPHSEQuickFileInfoProviderServiceActionFileName"},
  };
  for (const auto& [name, className] : services) {
    // The binding returns an interface; the cast to TObject leads to the object behind it, whose
    // class name can then be compared.
    auto* service = dynamic_cast<TObject*>(qfi->GetBinding()->FindService(name));
    ASSERT_NE(service, nullptr) << StringToUTF8(name);
    EXPECT_EQ(service->ClassName(), className);
    // Every one names itself in its hint.
    if (String(name) != u"FileName") EXPECT_EQ(dynamic_cast<IZSEBindingServiceHint*>(service)->GetHint(), name);
  }
}

TEST_F(PreviewScenes, ThePlaylistHasItsMenu) {
  auto* playlist = Find<TZSEPlaylist>(u"Playlist");
  ASSERT_NE(playlist, nullptr);
  // Compares the component itself, not a name, so the menu must be the one that lives in the main
  // scene.
  EXPECT_EQ(playlist->GetPopupMenu(), Main->FindComponent(u"pmPlaylistMain"));
}

TEST_F(PreviewScenes, MusicLibraryViewsShowThePreviewLibraryGroupedByTheFirstColumn) {
  auto* tree = Find<TZSEMusicLibraryGroupingTree>(u"MLGroupingTree");
  auto* table = Find<TZSEMusicLibraryTable>(u"MLTable");
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(table, nullptr);
  TZDLDataController* source = TZEPHSEProviders::MusicLibrary()->GetActiveDataSource();
  ASSERT_NE(source, nullptr);
  // Tree and table must share one data controller, since that is what lets a choice in one view
  // act on the other.
  EXPECT_EQ(tree->GetDataController(), source);
  EXPECT_EQ(table->GetDataController(), source);
  TZSEMusicLibraryTableSubClass* view = table->GetTable();
  // Guards the access to column 0 below.
  ASSERT_GT(view->GetColumns()->GetCount(), 0);
  TZCLTreeListColumnList* groups = view->GetGroupByList();
  ASSERT_EQ(groups->GetCount(), 1);
  // Both lists hold pointers, so this asks for the same column object and not merely an equal one.
  EXPECT_EQ((*groups)[0], (*view->GetColumns())[0]);
}

TEST_F(PreviewScenes, DropWheelButtonsRegisterThemselvesAndResetToNoLinks) {
  auto* wheel = dynamic_cast<TZSEScene*>(SkinManager()->FindForm(u"DropWheel"));
  ASSERT_NE(wheel, nullptr);
  // Counted beforehand because the scenes have already registered controls of their own; only the
  // difference matters.
  const Integer before = SkinManager()->GetControlCount();
  auto* button = Create<TZEPHDropWheelButton>(wheel);
  EXPECT_EQ(SkinManager()->GetControlCount(), before + 1);
  button->GetBindings()->AddLink(u"prvVolume", u"Action", u"Action");
  ASSERT_EQ(button->GetBindings()->GetCount(), 1);
  // The link added above makes this a real check: going back to the defaults has to drop it.
  button->SetSchemaDefaults();
  EXPECT_EQ(button->GetBindings()->GetCount(), 0);
  Free(button);
  // Freeing the button must also take it out of the manager's list, which would otherwise keep a
  // pointer to a dead control.
  EXPECT_EQ(SkinManager()->GetControlCount(), before);
  EXPECT_NE(wheel->FindComponent(u"DropWheel_Cancel"), nullptr);
}

TEST_F(PreviewScenes, SlidersShowTheirRangesAndTexts) {
  auto* speed = Find<TZSEProviderSlider>(u"prvSpeed");
  ASSERT_NE(speed, nullptr);
  EXPECT_FLOAT_EQ(speed->GetPositionMin(), 0.5f);
  EXPECT_FLOAT_EQ(speed->GetPositionMax(), 3.0f);
  EXPECT_EQ(speed->GetProgressText(), u"1.00 X");
  auto* balance = Find<TZSEProviderSlider>(u"prvBalance");
  // The text is formed from the current position, so it has to follow on the next read. Both
  // sliders end at zero again, which leaves the shared scene at rest.
  balance->SetPosition(0.25f);
  EXPECT_EQ(balance->GetProgressText(), u"R +25.0 %");
  balance->SetPosition(0);
  EXPECT_EQ(balance->GetProgressText(), u"L = R");
  auto* chorus = Find<TZSEProviderSlider>(u"prvChorus");
  chorus->SetPosition(0.29f);
  EXPECT_EQ(chorus->GetProgressText(), u"29.00 %");
  chorus->SetPosition(0);
  EXPECT_EQ(chorus->GetProgressText(), u"(switched off)");
}

TEST_F(PreviewScenes, PlayerActionsDriveTheEmulatorAndTheRestDoNothing) {
  // Starts from playing, so that an action without effect can be told from one that stops the
  // player: the next-track action must leave the state alone, while pause, stop and play move it
  // in turn.
  Emulator()->SetState(PreviewStatePlaying);
  Find<TZSEAction>(u"acPlayerNextTrack")->Execute();
  EXPECT_EQ(Emulator()->GetState(), PreviewStatePlaying);
  Find<TZSEAction>(u"acPlayerPause")->Execute();
  EXPECT_EQ(Emulator()->GetState(), PreviewStatePaused);
  Find<TZSEAction>(u"acPlayerStop")->Execute();
  EXPECT_EQ(Emulator()->GetState(), PreviewStateStopped);
  Find<TZSEAction>(u"acPlayerPlay")->Execute();
  EXPECT_EQ(Emulator()->GetState(), PreviewStatePlaying);
}

TEST_F(PreviewScenes, PlayerStateKnowsTheTrackAndItsBookmarks) {
  auto* state = Find<TZSEProviderPlayerState>(u"prvPlayerState");
  ASSERT_NE(state, nullptr);
  EXPECT_FLOAT_EQ(state->GetPositionMax(), 320.0f);
  TZSEPlayerPositionMarkers* bookmarks = state->GetBookmarks();
  ASSERT_EQ(bookmarks->Count(), 4);
  // All four lie inside the track's range of 320. Names count from 1, so the marker at index 3 is
  // "Bookmark 4".
  const Integer positions[] = {33, 160, 166, 300};
  for (Integer i = 0; i < 4; ++i) EXPECT_EQ(bookmarks->GetPosition(i), positions[i]);
  EXPECT_EQ(bookmarks->GetName(3), u"Bookmark 4");
}

TEST_F(PreviewScenes, DemonstrationPlaylistsAndTheQueue) {
  EXPECT_TRUE(GetFileManager()->GetKnownFormats()->IsSupported(u"/music/a.mp3"));
  TZEPHPlaylistController* controller = PlaylistController();
  Integer demo = 0;
  for (Integer i = 0; i < controller->Count(); ++i) {
    TZEPHPlaylistStorage* playlist = controller->Storages(i);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. Playlists that other tests or the player created under different names are skipped.
    if (playlist->GetName().rfind(u"Playlist ", 0) != 0) continue;
    ++demo;
    SCOPED_TRACE(i);
    TZEPHPlaylistItems* items = playlist->GetItems();
    ASSERT_EQ(items->GetCount(), 10);
    EXPECT_EQ(playlist->GetPlaybackCursorItem(), items->Get(2));
    // The missing-file flag belongs to the entry and not to the path: entry 3 has it while entry
    // 1, checked below to have the same file name, is an ordinary one.
    EXPECT_TRUE(items->Get(3)->HasItemFlag(zpifFileNotFound));
    EXPECT_FALSE(items->Get(2)->HasItemFlag(zpifFileNotFound));
    // Each entry shows the mark it was given, though all are copies of one file whose mark the
    // emulated library answers as 4.5.
    EXPECT_EQ(items->Get(0)->GetMark(), FileMarkFromFloat(2.5f, true));
    EXPECT_EQ(items->Get(1)->GetMark(), FileMarkFromFloat(5, false));
    EXPECT_EQ(items->Get(3)->GetMark(), FileMarkFromFloat(0, false));
    EXPECT_EQ(items->Get(9)->GetMark(), FileMarkFromFloat(2.5f, true));
    EXPECT_EQ(items->Get(1)->GetFileName(), TZBLFileInfoPreview::Instance()->GetFileName());
    EXPECT_EQ(items->Get(3)->GetFileName(), items->Get(1)->GetFileName());
  }
  EXPECT_EQ(demo, 5);
  TZEPHPlaylistStorage* active = controller->GetActiveStorage();
  EXPECT_EQ(active->GetName(), u"Playlist 5");
  // The cursor entry is queued, yet the emulated player is stopped: nothing is the playing one.
  ASSERT_EQ(controller->GetQueue()->Count(), 1);
  EXPECT_EQ(controller->GetQueue()->Items(0), active->GetPlaybackCursorItem());
  EXPECT_EQ(controller->GetPlayingStorage(), nullptr);
  EXPECT_EQ(controller->GetPlayingEntry(), nullptr);
  // The queue provider reads the playing playlist only.
  auto* queue = Find<TZEPHSEPlaybackQueueProvider>(u"prvPlaybackQueue");
  ASSERT_NE(queue, nullptr);
  // The provider is refreshed by hand before its answers are read, here and again after the
  // playing playlist is set.
  queue->UpdateState();
  EXPECT_EQ(queue->GetNextTrack(), nullptr);
  EXPECT_EQ(queue->GetStatusCount(), 0);
  controller->SetPlayingStorage(active);
  // Takes the playing playlist back when the test ends, on whatever path, because the controller
  // is shared with the other tests.
  TScopeGuard stop([&] { controller->SetPlayingStorage(nullptr); });
  queue->UpdateState();
  EXPECT_EQ(queue->GetNextTrack(), active->GetPlaybackCursorItem());
  // Positions are shown from 1: the cursor stands on index 2 of 10 entries, which gives 3.
  EXPECT_EQ(queue->GetStatusPosition(), 3);
  EXPECT_EQ(queue->GetStatusCount(), 10);
}

// The entries carry the preview's whole information: nothing for a tags scan to read, so none
// starts, and the player's own setting for later playlists is left as it was.
TEST_F(PreviewScenes, DemonstrationEntriesNeedNoTagsScan) {
  TZEPHPlaylistCommonSettings* settings = PlaylistCommonSettings();
  TZEPHPlaylistController* controller = PlaylistController();
  // Both settings are tried: with scanning on, no scan may start for these entries, and with it
  // off, filling the playlist must not turn it on.
  for (bool autoScan : {true, false}) {
    SCOPED_TRACE(autoScan);
    settings->SetOption(zpoAutoScanPlaylists, autoScan);
    TZEPHPlaylistStorage* playlist = controller->NewPlaylist(u"Scan check", false);
    ASSERT_NE(playlist, nullptr);
    TZEPHSEProviders::FillDemoPlaylist(playlist);
    ASSERT_EQ(playlist->GetItems()->GetCount(), 10);
    // A scan would be wanted for an entry that still lacks information, so none of the ten may ask
    // for any.
    for (Integer i = 0; i < 10; ++i) EXPECT_FALSE(playlist->GetItems()->Get(i)->NeedsInfo()) << i;
    EXPECT_FALSE(playlist->IsScanning());
    EXPECT_EQ(settings->GetOption(zpoAutoScanPlaylists), autoScan);
    // Closed inside the loop, so the second round starts without the first one's playlist.
    controller->ClosePlaylist(playlist, 2);
  }
  // The loop ends with the option off, and the settings are global, so it is switched on for
  // whatever runs next.
  settings->SetOption(zpoAutoScanPlaylists, true);
}

TEST_F(PreviewScenes, SceneServicesAnswerAsTheTrayAndMainWindowWould) {
  // The scene is asked for a particular interface: the same kind of lookup serves a truth value, a
  // hint or a menu entry, and null means that the scene does not offer the service in that form.
  auto atTray = Service<IZSEBindingServiceDataBoolean>(Main, u"IsMinimizedToTray");
  ASSERT_NE(atTray, nullptr);
  EXPECT_FALSE(atTray->GetBooleanValue());
  auto* tray = dynamic_cast<TZSEScene*>(SkinManager()->FindForm(u"TrayControl"));
  ASSERT_NE(tray, nullptr);
  auto pin = Service<IZSEBindingServiceDataBoolean>(tray, u"PinChildren");
  ASSERT_NE(pin, nullptr);
  EXPECT_TRUE(pin->GetBooleanValue());
  auto restore = Service<IZSEBindingServiceHint>(tray, u"RestoreFromTray");
  ASSERT_NE(restore, nullptr);
  EXPECT_EQ(restore->GetHint(), u"Restore from tray");
  auto minimize = Service<IZSEBindingServiceMenu>(Main, u"Minimize");
  ASSERT_NE(minimize, nullptr);
  // The service itself decides in which kind of menu it is listed: minimizing belongs in the
  // context menu and not among the actions.
  EXPECT_TRUE(minimize->CanShow(IZSEBindingServiceMenu::KindContext));
  EXPECT_FALSE(minimize->CanShow(IZSEBindingServiceMenu::KindAction));
}

}  // namespace

// An entry without tags shows the title the player makes from its name: the file name without
// folder and extension, a stream's whole address.
TEST_F(PreviewScenes, UntaggedEntriesShowATitleFromTheirName) {
  TZEPHPlaylistController* controller = PlaylistController();
  TZEPHPlaylistStorage* playlist = controller->NewPlaylist(u"Untagged", false);
  ASSERT_NE(playlist, nullptr);
  // The folder name contains a single backslash, escaped in the literal. Only the part after the
  // last slash and before the extension may remain, so "AC" and "DC" must not show up in the
  // title.
  TZEPHPlaylistItem* file = playlist->AddEntry(u"/m/AC\\DC/Back In Black.mp3");
  // An address has no file name worth cutting out, so it is shown whole.
  TZEPHPlaylistItem* stream = playlist->AddEntry(u"http://radio.example/live");
  TZEPHPlaylistItem* tagged = playlist->AddEntry(u"/m/b.mp3");
  // A real title wins over the name; without it this entry would show "b".
  tagged->SetValue(fitTitle, u"Tagged");
  EXPECT_EQ(file->GetDisplayTitle(), u"Back In Black");
  EXPECT_EQ(file->GetDisplayText(), u"Back In Black");
  EXPECT_EQ(stream->GetDisplayText(), u"http://radio.example/live");
  EXPECT_EQ(tagged->GetDisplayText(), u"Tagged");
  controller->ClosePlaylist(playlist, 2);
}

// A skin script sets the visualization provider's published settings by name.
TEST_F(PreviewScenes, AScriptSetsTheVisualProvidersSettings) {
  auto* visual = Find<TZSEProviderVisual>(u"prvVisual");
  ASSERT_NE(visual, nullptr);
  // Kept because the provider belongs to the shared scene and is put back at the end.
  const bool autoSwitch = visual->GetAutoSwitch();
  const Integer interval = visual->GetAutoSwitchInterval();
  std::unique_ptr<TzsScript> script(new TzsScript(nullptr));
  // The source declares nothing but V and takes FindObject from outside, so the script is attached
  // to the global program before it is compiled.
  script->SetParent(GlobalScriptProgram());
  script->SetSourceCode(
      u"var V: Variant; begin V := FindObject('prvVisual'); V.Set('AutoSwitch', True);"
      u" V.Set('AutoSwitchInterval', 100); V.Set('SmoothStretch', False);"
      u" V.Set('FullScreenMonitorNumber', 1) end.");
  script->Compile();
  script->GetStatement()->Execute();
  EXPECT_TRUE(visual->GetAutoSwitch());
  // The script asked for 100 and the provider holds 60: the setter limits the interval and does
  // not refuse the value.
  EXPECT_EQ(visual->GetAutoSwitchInterval(), 60);
  EXPECT_FALSE(visual->GetSmoothStretch());
  EXPECT_EQ(visual->GetFullScreenMonitorNumber(), 1);
  // None of them is written with the skin; the data source is an event.
  for (const char16_t* name : {u"AutoSwitch", u"AutoSwitchInterval", u"FullScreenMonitorNumber", u"SmoothStretch"}) {
    // Property information exists for published properties only, so a null here would mean that
    // scripts and the streaming code cannot see the setting.
    PPropInfo info = GetPropInfo(visual, name);
    ASSERT_NE(info, nullptr) << StringToUTF8(name);
    EXPECT_FALSE(IsStoredProp(visual, info)) << StringToUTF8(name);
  }
  PPropInfo event = GetPropInfo(visual, u"OnGetData");
  ASSERT_NE(event, nullptr);
  // An event is told from a plain value by its kind, which is that of a method.
  EXPECT_EQ(event->PropType->Kind, tkMethod);
  visual->SetAutoSwitch(autoSwitch);
  visual->SetAutoSwitchInterval(interval);
  // These two go back to fixed values, as only the first two settings were read beforehand.
  visual->SetSmoothStretch(true);
  visual->SetFullScreenMonitorNumber(-1);
}

// A skin script switches the playback queue by its published Enabled.
// A skin's visual display linked to the preview's visualization: the visualization renders at the
// display's size and follows it when the display is resized.
TEST_F(PreviewScenes, TheVisualizationFollowsAResizedVisualDisplay) {
  auto* visual = Find<TZSEProviderVisual>(u"prvVisual");
  ASSERT_NE(visual, nullptr);
  const TSize before = visual->GetImageSize();  // the largest of the scenes' own displays, if any
  // Created without an owner, so the smart pointer alone frees it, through Free as for other
  // objects made with Create.
  std::unique_ptr<TZSEVisualDisplay, void (*)(TObject*)> display(Create<TZSEVisualDisplay>(nullptr), &Free);
  display->SetBounds(TRect(0, 0, 20, 10));
  display->GetBindings()->AddLink(visual, u"DisplayValue", u"DisplayValue");
  // Larger than the earlier size in both directions, so this display must decide the result
  // whatever the scenes contain: from 0x0 it becomes 120x60, from 200x100 it becomes 320x160.
  const TSize bigger{before.cx + 120, before.cy + 60};
  display->SetBounds(TRect(0, 0, bigger.cx, bigger.cy));
  EXPECT_EQ(visual->GetImageSize(), bigger);
  // The link goes before the display does, so the provider is not left with a display that no
  // longer exists. Its size must then fall back to what it was.
  display->GetBindings()->ClearLinks();
  display.reset();
  EXPECT_EQ(visual->GetImageSize(), before);
}

// The script is given the opposite of the current value, so the switch shows whichever state the
// queue starts in; that state is restored at the end.
TEST_F(PreviewScenes, AScriptSwitchesThePlaybackQueue) {
  auto* queue = Find<TZSEProviderCustomPlaybackQueue>(u"prvPlaybackQueue");
  ASSERT_NE(queue, nullptr);
  const bool enabled = queue->GetEnabled();
  std::unique_ptr<TzsScript> script(new TzsScript(nullptr));
  script->SetParent(GlobalScriptProgram());
  // The first piece is made a String so that the plus signs join text; two bare literals could not
  // be added.
  script->SetSourceCode(String(u"var V: Variant; begin V := FindObject('prvPlaybackQueue'); V.Set('Enabled', ") +
                        (enabled ? u"False" : u"True") + u") end.");
  script->Compile();
  script->GetStatement()->Execute();
  EXPECT_EQ(queue->GetEnabled(), !enabled);
  queue->SetEnabled(enabled);
}
