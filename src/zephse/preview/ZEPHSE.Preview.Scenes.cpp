/*
 * Builds the scenes that a skin is previewed against and fills the demonstration playlists.
 * CreateScenes makes the main scene with its actions, menus, sliders and providers, then the
 * wheel, tray and quick-info scenes and the context menu. Small service classes, registered by
 * name, answer bindings with fixed values or with the state of a file or window. The preview's
 * actions share one handler, which chooses by the tag that ActionClass gave them. The library tree
 * and table take their data source while the scene is built if the library exists by then;
 * otherwise CreateEmulators finds them by name later.
 */
#include "zephse/preview/ZEPHSE.Preview.Scenes.h"

#include <cmath>

#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/controls/ZSE.Controls.MusicLibrary.h"
#include "zse/controls/ZSE.Controls.Playlist.h"
#include "zse/providers/ZSE.Providers.Actions.Special.h"
#include "zse/providers/ZSE.Providers.Equalizer.h"
#include "zse/providers/ZSE.Providers.PlayerState.h"
#include "zse/providers/ZSE.Providers.PlayingFileInfo.h"
#include "zse/providers/ZSE.Providers.Scheduler.h"
#include "zse/providers/ZSE.Providers.Slider.h"
#include "zse/providers/ZSE.Providers.Time.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/media/ZBL.FileInfo.Formatter.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.VirtualFiles.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/musiclibrary/ZEPH.ML.Manager.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zeph/playlists/ZEPH.Playlists.Queue.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"
#include "zephse/preview/ZEPHSE.Preview.Companions.h"
#include "zephse/preview/ZEPHSE.Preview.ContextMenu.h"
#include "zephse/preview/ZEPHSE.Preview.Emulator.h"
#include "zephse/preview/ZEPHSE.Preview.Providers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Menus.h"
#include "zse/engine/ZSE.Skins.Theme.h"

// ---- value texts ---------------------------------------------------------------------------------

String PreviewSliderValueText(Integer Tag, Single Value) {
  // The tag alone selects the format, so the case labels must stay in step with the Tag column of
  // kSliders. A slider with a tag not listed here shows an empty text.
  switch (Tag) {
    case 4100:
    case 4101:
    case 4103:
    case 4104: {
      if (Value == 0) return u"(switched off)";
      // The value is a 32-bit float: 0.29 is 28.99999952... once widened. Rounded to four decimals
      // before the truncation, it shows as the 29 % it was set to.
      const Double percent = std::round(static_cast<Double>(Value) * 100.0 * 10000.0) / 10000.0;
      // The fraction is cut off although the format has two decimals: 0.295 becomes 29.5, is
      // truncated to 29 and shows as "29.00 %".
      return FormatFloat(u"0.00", std::trunc(percent)) + u" %";
    }
    case 4102:
    case 4106:
    case 4107:
    case 4108:
      return FormatFloat(u"0.00", Value) + u" X";
    case 4105:
      return FormatFloat(u"0.00", Value) + u" st";
    case 4099:
      if (Value == 0) return u"L = R";
      // The side letter takes over the sign, so the number is made positive first: -0.25 shows as
      // "L +25.0 %" and 0.25 as "R +25.0 %".
      return String(Value < 0 ? u"L +" : u"R +") + FormatFloat(u"0.0", std::fabs(static_cast<Double>(Value) * 100.0)) +
             u" %";
    default:
      return String();
  }
}

namespace {

// Leaves Text as the caller passed it when the sender is not a component, because there is no tag
// to choose a format by.
void SliderText(TObject* Sender, String& Text, Single Value) {
  if (auto* slider = dynamic_cast<TComponent*>(Sender))
    Text = PreviewSliderValueText(static_cast<Integer>(slider->GetTag()), Value);
}

TZSEProviderSliderTextEvent SliderTextEvent() { return TZSEProviderSliderTextEvent(&SliderText); }

// A free function with the signature of a notify event, so that AddAction can attach the shared
// handler to each action it makes.
void ExecuteAction(TObject* Sender) { TZEPHSEProviders::ExecuteAction(Sender); }

// ---- services ------------------------------------------------------------------------------------

class TZEPHSEDSPPluginInfoProviderServiceAction : public TZCLUnknownObject,
                                                  public IZSEBindingServiceAccessibility,
                                                  public IZSEBindingServiceAction {
  ZCL_CLASS(TZEPHSEDSPPluginInfoProviderServiceAction, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceAccessibility, IZSEBindingServiceAction)
 public:
  // Inaccessible at all times, in keeping with the "No Plugin" text of the info service registered
  // beside it.
  bool GetAccessible() override { return false; }
  void Execute() override {}
};

class TZEPHSEDSPPluginInfoProviderServiceInfo : public TZCLUnknownObject, public IZSEBindingServiceDataText {
  ZCL_CLASS(TZEPHSEDSPPluginInfoProviderServiceInfo, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceDataText)
 public:
  String GetTextValue() override { return u"No Plugin"; }
};

// Answers both as an action and as a menu service. For the context kind it reports a menu as shown
// without opening one; other kinds are refused. Executing reports success and leaves the window as
// it is, while the value follows the real state of the application's main form.
class TZEPHSESceneServiceActionMinimize : public TZSESceneBindingCustomActionService, public IZSEBindingServiceMenu {
  ZCL_CLASS(TZEPHSESceneServiceActionMinimize, TZSESceneBindingCustomActionService)
  RTL_INTERFACES(TZSESceneBindingCustomActionService, IZSEBindingServiceMenu)
 public:
  using TZSESceneBindingCustomActionService::TZSESceneBindingCustomActionService;
  bool CanShow(Integer Kind) override { return Kind == KindContext; }
  bool Show(Integer Kind, const TPoint&, const TRect&, TComponent*) override { return Kind == KindContext; }
  bool DoExecute() override { return true; }
  bool GetValue() override {
    // Reads as not minimized while there is no application object or no main form yet.
    TCustomForm* main = Application ? Application->GetMainForm() : nullptr;
    return main && main->GetWindowState() == wsMinimized;
  }
};

class TZEPHSESceneServiceAtTray : public TZCLUnknownObject, public IZSEBindingServiceDataBoolean {
  ZCL_CLASS(TZEPHSESceneServiceAtTray, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceDataBoolean)
 public:
  bool GetBooleanValue() override { return false; }
};

// CreateScenes registers two separate objects of this class, as "MinimizedToTray" and
// "RestoreFromTray", so both names give the same hint and are accessible. Executing either has no
// effect.
class TZEPHSETrayControlServiceRestore : public TZCLUnknownObject,
                                         public IZSEBindingServiceHint,
                                         public IZSEBindingServiceAccessibility,
                                         public IZSEBindingServiceAction {
  ZCL_CLASS(TZEPHSETrayControlServiceRestore, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceHint, IZSEBindingServiceAccessibility, IZSEBindingServiceAction)
 public:
  String GetHint() override { return u"Restore from tray"; }
  bool GetAccessible() override { return true; }
  void Execute() override {}
};

class TZEPHSETrayControlServicePinChildren : public TZCLUnknownObject,
                                             public IZSEBindingServiceDataBoolean,
                                             public IZSEBindingServiceHint,
                                             public IZSEBindingServiceAccessibility,
                                             public IZSEBindingServiceAction {
  ZCL_CLASS(TZEPHSETrayControlServicePinChildren, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceDataBoolean, IZSEBindingServiceHint,
                 IZSEBindingServiceAccessibility, IZSEBindingServiceAction)
 public:
  // The scene is kept as a plain pointer and not owned. CreateScenes registers the service with
  // that same scene's provider, and the pointer must not be used once the scene is gone.
  explicit TZEPHSETrayControlServicePinChildren(TZSEScene* AScene) : FScene(AScene) {}
  bool GetBooleanValue() override { return true; }
  // Fixed text that states the same value as GetBooleanValue; if that ever becomes variable, the
  // hint has to follow it.
  String GetHint() override { return u"FloatPart fixed: True"; }
  // Something to pin: another window of the skin has this one as its master.
  bool GetAccessible() override {
    // Worked out anew on each query, so a window linked to this one or released from it counts at
    // the next query. The scene itself is skipped, as it cannot be its own child.
    TZSEManager* manager = TZSEManager::Instance();
    if (!manager) return false;
    for (Integer i = 0; i < manager->GetFormCount(); ++i)
      if (manager->GetForm(i) != FScene && manager->GetForm(i)->GetMasterForm() == FScene) return true;
    return false;
  }
  void Execute() override {}

 private:
  TZSEScene* FScene;
};

// The quick-info actions: the hint is the service's own name; accessible with a file.
class TZEPHSEQuickFileInfoProviderServiceAction : public TZCLUnknownObject,
                                                  public IZSEBindingServiceHint,
                                                  public IZSEBindingServiceAccessibility,
                                                  public IZSEBindingServiceAction {
  ZCL_CLASS(TZEPHSEQuickFileInfoProviderServiceAction, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceHint, IZSEBindingServiceAccessibility, IZSEBindingServiceAction)
 public:
  // The provider creates these services in its constructor and passes itself in. The pointer is
  // not owned, and nothing is read through it at that point.
  explicit TZEPHSEQuickFileInfoProviderServiceAction(TZSEProviderFileInfo* AProvider) : FProvider(AProvider) {}
  // Looks this object up in the provider's binding, so the hint is whatever name it was registered
  // under: the close action reads "ActionClose". Renaming a registration changes the visible hint
  // as well.
  String GetHint() override { return FProvider->GetBinding()->GetServiceName(this); }
  bool GetAccessible() override { return FProvider->HasFile(); }
  // Drops the result. Derived classes override DoExecute, and this call reaches their version.
  void Execute() override { DoExecute(); }
  virtual bool DoExecute() { return FProvider->HasFile(); }

 protected:
  TZSEProviderFileInfo* FProvider;
};

// Closing does not depend on a file, so both answers are a constant true. That is also why the
// provider's Refresh leaves this action out of its notifications.
class TZEPHSEQuickFileInfoProviderServiceActionClose : public TZEPHSEQuickFileInfoProviderServiceAction {
  ZCL_CLASS(TZEPHSEQuickFileInfoProviderServiceActionClose, TZEPHSEQuickFileInfoProviderServiceAction)
 public:
  using TZEPHSEQuickFileInfoProviderServiceAction::TZEPHSEQuickFileInfoProviderServiceAction;
  bool GetAccessible() override { return true; }
  bool DoExecute() override { return true; }
};

// Copying and editing the file information: executing answers whether there is a file.
class TZEPHSEQuickFileInfoProviderServiceActionCopyInfo : public TZEPHSEQuickFileInfoProviderServiceAction {
  ZCL_CLASS(TZEPHSEQuickFileInfoProviderServiceActionCopyInfo, TZEPHSEQuickFileInfoProviderServiceAction)
 public:
  using TZEPHSEQuickFileInfoProviderServiceAction::TZEPHSEQuickFileInfoProviderServiceAction;
};

class TZEPHSEQuickFileInfoProviderServiceActionEditInfo : public TZEPHSEQuickFileInfoProviderServiceAction {
  ZCL_CLASS(TZEPHSEQuickFileInfoProviderServiceActionEditInfo, TZEPHSEQuickFileInfoProviderServiceAction)
 public:
  using TZEPHSEQuickFileInfoProviderServiceAction::TZEPHSEQuickFileInfoProviderServiceAction;
};

class TZEPHSEQuickFileInfoProviderServiceActionCopyFile : public TZEPHSEQuickFileInfoProviderServiceAction {
  ZCL_CLASS(TZEPHSEQuickFileInfoProviderServiceActionCopyFile, TZEPHSEQuickFileInfoProviderServiceAction)
 public:
  using TZEPHSEQuickFileInfoProviderServiceAction::TZEPHSEQuickFileInfoProviderServiceAction;
  // Asks DoExecute itself, which works because that method merely tests conditions. Were it ever
  // to copy something, each accessibility query would copy too, and the test would have to be
  // split off.
  bool GetAccessible() override { return DoExecute(); }
  // The file test comes first, so the name is read only when there is a file. A URL is refused
  // because there is no local file to copy.
  bool DoExecute() override { return FProvider->HasFile() && !zcIsURL(FProvider->GetFileInfo()->GetFileName()); }
};

// Serves a control both as a text and as an action. Accessibility comes from the copy-file action,
// so a URL still yields a text and a hint while the action itself is inaccessible.
class TZEPHSEQuickFileInfoProviderServiceActionFileName : public TZEPHSEQuickFileInfoProviderServiceActionCopyFile,
                                                          public IZSEBindingServiceDataText {
  ZCL_CLASS(TZEPHSEQuickFileInfoProviderServiceActionFileName, TZEPHSEQuickFileInfoProviderServiceActionCopyFile)
  RTL_INTERFACES(TZEPHSEQuickFileInfoProviderServiceActionCopyFile, IZSEBindingServiceDataText)
 public:
  using TZEPHSEQuickFileInfoProviderServiceActionCopyFile::TZEPHSEQuickFileInfoProviderServiceActionCopyFile;
  // Gives the full file name, in place of the service name that the other quick-info actions show.
  String GetHint() override { return FProvider->GetFileInfo()->GetFileName(); }
  String GetTextValue() override {
    String name = FProvider->GetFileInfo()->GetFileName();
    String container, part;
    // A virtual file's name holds a container and a part, and the part is the one to show. If the
    // name is not virtual or cannot be parsed, it stays whole and goes through the same
    // shortening.
    if (TZEPHFileURI::IsVirtual(name) && TZEPHFileURI::Parse(name, container, part)) name = part;
    return zcExtractFileNameWithoutExt(name);
  }
};

// Each name becomes one component of the main scene, and skins reach the action through it. Names
// must therefore be unique across this list, the auto-check list, the menus and the providers. An
// entry needs no further code unless ActionClass gives it a tag or a class of its own.
const char16_t* const kPlainActions[] = {u"acFormsTogglePlaylistVisibility",
                                         u"acFormsToggleTrayControlVisibility",
                                         u"acHelp",
                                         u"acMainAbout",
                                         u"acMainAddFiles",
                                         u"acMainAddFolder",
                                         u"acMainAddPlaylist",
                                         u"acMainAddURL",
                                         u"acMainBookmarksManager",
                                         u"acMainDSPManager",
                                         u"acMainDSPManagerCrossMixing",
                                         u"acMainDSPManagerDSP",
                                         u"acMainDSPManagerEQ",
                                         u"acMainDSPManagerSilenceRemover",
                                         u"acMainDSPManagerSoundEffects",
                                         u"acMainDSPManagerVolumeNormalization",
                                         u"acMainExit",
                                         u"acMainMinimize",
                                         u"acMainOpenFiles",
                                         u"acMainOpenFolder",
                                         u"acMainOpenFolderInNewPlaylist",
                                         u"acMainOpenPlaylist",
                                         u"acMLAddFiles",
                                         u"acMLGroupingTreeDeleteSelected",
                                         u"acMLPlaySelectedFiles",
                                         u"acMLReloadTagsForAllFiles",
                                         u"acMLReloadTagsForSelectedFiles",
                                         u"acMLSendFilesToActivePlaylist",
                                         u"acMLTableDeleteSelected",
                                         u"acMLTableDeleteSelectedPhysically",
                                         u"acMLTableFileFolder",
                                         u"acMLTableFocusedItemShowQTE",
                                         u"acMLEditBookmark",
                                         u"acOptionHotkeys",
                                         u"acOptionLangs",
                                         u"acOptionPlugins",
                                         u"acOptions",
                                         u"acOptionShutdown",
                                         u"acOptionSkins",
                                         u"acPlayableFileAddBookmark",
                                         u"acPlayableFileCopyFileToClipboard",
                                         u"acPlayableFileCopyInfoToClipboard",
                                         u"acPlayableFileCopyToLastPath",
                                         u"acPlayableFileDeletePhysically",
                                         u"acPlayableFileFindInML",
                                         u"acPlayableFileFolder",
                                         u"acPlayableFileNextBookmark",
                                         u"acPlayableFilePrevBookmark",
                                         u"acPlayableFileSetMark0",
                                         u"acPlayableFileSetMark1",
                                         u"acPlayableFileSetMark2",
                                         u"acPlayableFileSetMark3",
                                         u"acPlayableFileSetMark4",
                                         u"acPlayableFileSetMark5",
                                         u"acPlayableFileShowFileInfo",
                                         u"acPlayableFileShowFileInfoAtCursor",
                                         u"acPlayableFileShowQTE",
                                         u"acPlayableFileToggleSwitchInPlaylist",
                                         u"acPlayerAutoJumpToNextTrack",
                                         u"acPlayerSpeedDecrease",
                                         u"acPlayerSpeedIncrease",
                                         u"acPlayerSpeedResetToDefaults",
                                         u"acPlayerTempoDecrease",
                                         u"acPlayerTempoIncrease",
                                         u"acPlayerTempoResetToDefaults",
                                         u"acPlayerJumpToTime",
                                         u"acPlayerNextTrack",
                                         u"acPlayerPause",
                                         u"acPlayerPlay",
                                         u"acPlayerPlayPause",
                                         u"acPlayerPrevTrack",
                                         u"acPlayerCrossMixing",
                                         u"acPlayerRepeatPartAB",
                                         u"acPlayerSeekBackward",
                                         u"acPlayerSeekForward",
                                         u"acPlayerStop",
                                         u"acPlayerStopAtEnd",
                                         u"acPlayerPauseOnNextTrack",
                                         u"acPlayerVolumeDown",
                                         u"acPlayerVolumeUp",
                                         u"acPlaylistAddSelectedToBookmarks",
                                         u"acPlaylistAddSelectedToQueue",
                                         u"acPlaylistClose",
                                         u"acPlaylistCloseOthers",
                                         u"acPlaylistCopySelectedToClipboard",
                                         u"acPlaylistDeleteAll",
                                         u"acPlaylistDeleteDuplicates",
                                         u"acPlaylistDeleteNonExists",
                                         u"acPlaylistDeleteNonSelected",
                                         u"acPlaylistDeleteSelected",
                                         u"acPlaylistDeleteSelectedPhysically",
                                         u"acPlaylistDeleteSwitchedOff",
                                         u"acPlaylistDeleteSwitchedOffPhysically",
                                         u"acPlaylistFindInML",
                                         u"acPlaylistFindNewFiles",
                                         u"acPlaylistFocusedItemShowQTE",
                                         u"acPlaylistInsertAfterPlayingItem",
                                         u"acPlaylistManager",
                                         u"acPlaylistNew",
                                         u"acPlaylistNext",
                                         u"acPlaylistNextAndPlay",
                                         u"acPlaylistInsertToQueueBeginning",
                                         u"acPlaylistOpenFolderWithSelectedFile",
                                         u"acPlaylistPlayFocusedItem",
                                         u"acPlaylistPlayPrevious",
                                         u"acPlaylistPrev",
                                         u"acPlaylistPrevAndPlay",
                                         u"acPlaylistReloadFromPreimage",
                                         u"acPlaylistReloadTags",
                                         u"acPlaylistReloadTagsForSelectedFiles",
                                         u"acPlaylistRemoveSelectedFromQueue",
                                         u"acPlaylistRename",
                                         u"acPlaylistReverse",
                                         u"acPlaylistSave",
                                         u"acPlaylistSaveAsTrackList",
                                         u"acPlaylistShowPlayable",
                                         u"acPlaylistSortByArtist",
                                         u"acPlaylistSortByDuration",
                                         u"acPlaylistSortByFileName",
                                         u"acPlaylistSortByTitle",
                                         u"acPlaylistSortRandomize",
                                         u"acQueueClear",
                                         u"acQueueManager",
                                         u"acSearchAdvanced",
                                         u"acSearchQuick",
                                         u"acCopyTo",
                                         u"acMoveTo",
                                         u"acSendToAudioConverter",
                                         u"acSendToTagEditor",
                                         u"acUtilsAudioConverter",
                                         u"acUtilsAudioLibrary",
                                         u"acUtilsTagEditor",
                                         u"acVisualFullScreen",
                                         u"acVisualNext",
                                         u"acVisualPrev"};

// These carry tag 0, so the shared handler does nothing for them; what they have beyond the plain
// actions is the auto-check setting. The two radio capture names also get their own class from
// ActionClass.
const char16_t* const kAutoCheckActions[] = {u"acEqualizerSwitch",
                                             u"acMainStayOnTop",
                                             u"acPlayerRepeat",
                                             u"acPlayerShuffle",
                                             u"acPlayerVolumeMute",
                                             u"acPlayerRadioCapture",
                                             u"acPlayerRadioCaptureSingleTrack"};

// The menus are created without any items here. BuildMainScene looks up "pmPlaylistMain" by name
// afterwards, so removing or renaming that entry would leave the playlist without its popup menu.
const char16_t* const kPopupMenus[] = {u"pmAdd",
                                       u"pmDelete",
                                       u"pmDisplay",
                                       u"pmEQPresets",
                                       u"pmEqualizer",
                                       u"pmJump",
                                       u"pmMainMenu",
                                       u"pmManagePlaylist",
                                       u"pmMisc",
                                       u"pmMLDelete",
                                       u"pmMLGroupingPresets",
                                       u"pmMLGroupingTree",
                                       u"pmMLMainMenu",
                                       u"pmMLMisc",
                                       u"pmMLTable",
                                       u"pmMLTableViews",
                                       u"pmMLTabs",
                                       u"pmNewPlaylist",
                                       u"pmOpenVariants",
                                       u"pmPlaylistList",
                                       u"pmPlaylistMain",
                                       u"pmPlaylistTabs",
                                       u"pmPlayingFileBookmarks",
                                       u"pmQuickOptions",
                                       u"pmSorting",
                                       u"pmStopOptions",
                                       u"pmTray",
                                       u"pmUtilities"};

// One row describes one slider. Tag chooses the text format in PreviewSliderValueText, and the
// three numbers are in the slider's own units: a fraction for the percent sliders, a factor for
// speed and tempo.
struct TSliderSetup {
  const char16_t* Name;
  Integer Tag;
  Single Min, Max, Default;
};

// The tags do not follow the order of the rows: "prvPitch" is 4105 and "prvReverb" 4104, so match
// rows to formats by tag. With these defaults chorus starts as "(switched off)", balance as "L =
// R" and speed as "1.00 X".
const TSliderSetup kSliders[] = {{u"prvChorus", 4100, 0, 1, 0},   {u"prvEcho", 4101, 0, 1, 0},
                                 {u"prvEnhancer", 4102, 0, 1, 0}, {u"prvFlanger", 4103, 0, 1, 0},
                                 {u"prvPitch", 4105, -10, 10, 0}, {u"prvReverb", 4104, 0, 1, 0},
                                 {u"prvSpeed", 4106, 0.5f, 3, 1}, {u"prvTempo", 4107, 0.8f, 3, 1},
                                 {u"prvTrueBass", 4108, 0, 1, 0}, {u"prvBalance", 4099, -1, 1, 0}};

// Action class and tag by name; the rest are plain actions with tag 0.
TClass ActionClass(const String& Name, NativeInt& Tag) {
  // Set before the first return, so that the caller gets a defined tag on each path. The other
  // values are the ones TZEPHSEProviders::ExecuteAction switches on: 1 stops, 2 plays, 3 toggles.
  Tag = 0;
  if (Name == u"acMainAbout") return TZSEAboutAction::StaticClass();
  // No return here: these names take the tag and still run down to the plain class at the end.
  // Pause shares the toggle, so using it while the player is stopped or paused starts playing.
  if (Name == u"acPlayerPause" || Name == u"acPlayerPlayPause") Tag = 3;
  if (Name == u"acPlayerPlay") Tag = 2;
  if (Name == u"acPlayerSeekBackward") return TZSESeekBackwardAction::StaticClass();
  if (Name == u"acPlayerSeekForward") return TZSESeekForwardAction::StaticClass();
  // Stop needs both a tag and a class of its own, so the tag has to be stored before returning.
  if (Name == u"acPlayerStop") {
    Tag = 1;
    return TZSEFlashingAction::StaticClass();
  }
  if (Name == u"acPlayerStopAtEnd" || Name == u"acPlayerPauseOnNextTrack") return TZSEPlaybackModeAction::StaticClass();
  if (Name == u"acPlayerRadioCapture" || Name == u"acPlayerRadioCaptureSingleTrack")
    return TZSERadioCapAction::StaticClass();
  return TZSEAction::StaticClass();
}

// Returns the component with its exact type, so creating, naming and a further call fit in one
// expression, as with the volume provider's SetPosition below.
template <class T>
T* Named(T* Component, const String& Name) {
  Component->SetName(Name);
  return Component;
}

void AddAction(TZSEScene* Scene, const String& Name, bool AutoCheck) {
  NativeInt tag = 0;
  TClass cls = ActionClass(Name, tag);
  // The class is chosen at run time but the result is handled as a TZSEAction, so whatever
  // ActionClass returns must derive from it. The scene becomes the owner.
  auto* action = Named(cls->Create<TZSEAction>(Scene), Name);
  action->SetTag(tag);
  if (AutoCheck) action->SetAutoCheck(true);
  // Attached to each action whatever its tag; those with tag 0 end in the handler's default
  // branch.
  action->SetOnExecute(TNotifyEvent(&ExecuteAction));
}

void GetPreviewBookmarks(TObject*, TZSEPlayerPositionMarkers* Bookmarks, TZSEPlayerPositionMarkers*) {
  // The list can be null, and then there is nothing to fill. The second marker list is left
  // untouched.
  if (!Bookmarks) return;
  // Positions are on the scale whose upper end BuildMainScene sets to the emulated track's
  // duration. The second and third lie just 6 apart, which shows how a skin draws markers that are
  // close together.
  Bookmarks->Add(33, u"Bookmark 1");
  Bookmarks->Add(160, u"Bookmark 2");
  Bookmarks->Add(166, u"Bookmark 3");
  Bookmarks->Add(300, u"Bookmark 4");
}

// Order matters in a few places: the menus come before the playlist that looks one of them up, and
// the position markers are requested after their handler is attached. Every component made here is
// owned by the scene, apart from the services, which go to its provider.
void BuildMainScene(TZSEManager* Manager) {
  auto* scene = Named(Create<TZEPHSEMainFormScene>(Manager), u"ZEPHMainForm");
  // The names given here are those a skin's bindings ask for. The minimize service receives the
  // scene, while the tray service needs no context.
  scene->GetProvider()->RegisterService(u"Minimize", Create<TZEPHSESceneServiceActionMinimize>(scene));
  scene->GetProvider()->RegisterService(u"IsMinimizedToTray", Create<TZEPHSESceneServiceAtTray>());

  for (const char16_t* name : kPlainActions) AddAction(scene, name, false);
  for (const char16_t* name : kAutoCheckActions) AddAction(scene, name, true);
  for (const char16_t* name : kPopupMenus) Named(Create<TZSEPopupMenu>(scene), name);

  Named(Create<TZEPHSEDSPPluginInfoProvider>(scene), u"DSPPluginInfo");
  Named(Create<TZEPHSEBookmarkMenuProvider>(scene), u"prvBookmarks");
  Named(Create<TZSEProviderEqualizer>(scene), u"prvEqualizer");
  Named(Create<TZEPHSEQuickFileInfoProvider>(scene), u"prvQFI");
  Named(Create<TZEPHSEVisualProvider>(scene), u"prvVisual");
  Named(Create<TZEPHSEPlaybackQueueProvider>(scene), u"prvPlaybackQueue");
  for (const TSliderSetup& setup : kSliders) {
    auto* slider = Named(Create<TZSEProviderSlider>(scene), setup.Name);
    slider->SetTag(setup.Tag);
    // The limits go in before the position, so the default is applied to the final range. Pitch
    // shows why: its range of -10 to 10 reaches below zero.
    slider->SetPositionMax(setup.Max);
    slider->SetPositionMin(setup.Min);
    slider->SetPositionDefault(setup.Default);
    // One step for all sliders, whatever their range: 0.01 is one percent on chorus, a hundredth
    // of the factor on speed and a hundredth of "st" on pitch.
    slider->SetPositionSmallChange(0.01f);
    slider->SetPosition(setup.Default);
    slider->OnGetFormattedValue = SliderTextEvent();
  }
  auto* state = Named(Create<TZSEProviderPlayerState>(scene), u"prvPlayerState");
  // The handler and the upper limit are in place before Refresh and UpdateMarkers, so both calls
  // work with the final settings.
  state->OnGetBookmarks = TZSEGetBookmarksEvent(&GetPreviewBookmarks);
  state->SetPositionMax(TZEPHSEPlayerEmulator::TrackDuration);
  state->Refresh();
  state->UpdateMarkers();
  Named(Create<TZSEProviderVolume>(scene), u"prvVolume")->SetPosition(1);
  Named(Create<TZSEProviderSystemTime>(scene), u"prvSystemTime")->SetValue(Now());
  Named(Create<TZSEProviderScheduler>(scene), u"prvScheduler")->SetValue(Now());

  auto* playlist = Named(Create<TZSEPlaylist>(scene), u"Playlist");
  // Finds the menu that the loop over kPopupMenus created. If the name is missing or belongs to
  // another type, the cast gives null and no menu is set.
  playlist->SetPopupMenu(dynamic_cast<TZCLPopupMenu*>(scene->FindComponent(u"pmPlaylistMain")));
  TZEPHMusicLibrary* library = TZEPHSEProviders::MusicLibrary();
  // Null when the library has not been created or has no active source. Tree and table are made in
  // any case, since CreateEmulators looks them up by name to connect them later.
  TZEPHMusicLibraryDataSource* source = library ? library->GetActiveDataSource() : nullptr;
  auto* tree = Named(Create<TZSEMusicLibraryGroupingTree>(scene), u"MLGroupingTree");
  auto* table = Named(Create<TZSEMusicLibraryTable>(scene), u"MLTable");
  if (source) {
    // Both controls get the same source object, so they work on the same library data.
    tree->SetDataController(source);
    table->SetDataController(source);
  }
  TZSEMusicLibraryTableSubClass* view = table->GetTable();
  // The table may have no columns, for instance without a source, and taking element 0 would then
  // be out of range.
  if (view->GetColumns()->GetCount() > 0) view->GroupBy((*view->GetColumns())[0], true);
}
}  // namespace

// ---- main scene ----------------------------------------------------------------------------------

namespace {
// Texture Index of the theme's "StyleMisc"; null without a theme.
TZCLResourceTexture* MiscTexture(Integer Index) {
  TZSEManager* manager = TZSEManager::Instance();
  // The manager is tested before the theme is asked for. A null result makes the getters return
  // null and the setters do nothing.
  if (!manager || !manager->GetTheme()) return nullptr;
  return manager->GetTheme()->GetStyleMisc()->GetTexture(Index);
}

void AssignMiscTexture(Integer Index, TZCLResourceTexture* Value) {
  // The theme's texture object stays in place and takes over the value through Assign. Without a
  // theme the value is dropped silently.
  if (TZCLResourceTexture* texture = MiscTexture(Index)) texture->Assign(Value);
}
}  // namespace

// The scene holds no arrow textures itself: index 0 is the arrow and index 1 the vertical one,
// both kept in the theme. A getter and its setter must use the same index, and a change shows
// wherever the theme's texture is used.
TZCLResourceTexture* TZEPHSEMainFormScene::GetFloatArrow() const { return MiscTexture(0); }
void TZEPHSEMainFormScene::SetFloatArrow(TZCLResourceTexture* Value) { AssignMiscTexture(0, Value); }
TZCLResourceTexture* TZEPHSEMainFormScene::GetFloatArrowVert() const { return MiscTexture(1); }
void TZEPHSEMainFormScene::SetFloatArrowVert(TZCLResourceTexture* Value) { AssignMiscTexture(1, Value); }

void TZEPHSEMainFormScene::DeclareProperties(TClassDeclaration<TZEPHSEMainFormScene>& D) {
  // The property names are separate strings, so renaming a method does not change them.
  // ZEPHSEPreviewScenesInitialization registers this declaration.
  D.Property(u"FloatArrow", &TZEPHSEMainFormScene::GetFloatArrow, &TZEPHSEMainFormScene::SetFloatArrow);
  D.Property(u"FloatArrowVert", &TZEPHSEMainFormScene::GetFloatArrowVert, &TZEPHSEMainFormScene::SetFloatArrowVert);
}

TZEPHDropWheelButton::TZEPHDropWheelButton(TComponent* AOwner) : TZSEButton(AOwner) {
  // Adds one flag to the style the base class has set; assigning it alone would lose the others.
  SetControlStyle(GetControlStyle() | ZSEControlStyleLinked);
}

void TZEPHDropWheelButton::SetSchemaDefaults() {
  TZSEButton::SetSchemaDefaults();
  // Comes after the base call, so links that the base defaults may have set are cleared as well.
  // In the reverse order they would survive.
  GetBindings()->ClearLinks();
}

// ---- providers -----------------------------------------------------------------------------------

TZEPHSEDSPPluginInfoProvider::TZEPHSEDSPPluginInfoProvider(TComponent* AOwner) : TZSECustomProvider(AOwner) {
  GetBinding()->RegisterService(u"Action", Create<TZEPHSEDSPPluginInfoProviderServiceAction>());
  GetBinding()->RegisterService(u"Info", Create<TZEPHSEDSPPluginInfoProviderServiceInfo>());
}

TZEPHSEBookmarkMenuProvider::TZEPHSEBookmarkMenuProvider(TComponent* AOwner) : TZSECustomProvider(AOwner) {
  // The provider registers itself as the service, so no helper object has to be created for it.
  GetBinding()->RegisterService(u"ContextMenu", this);
}

TZEPHSEQuickFileInfoProvider::TZEPHSEQuickFileInfoProvider(TComponent* AOwner) : TZSEProviderFileInfo(AOwner) {
  // The strings are used in three ways: bindings look services up by them, the inherited GetHint
  // returns them as the hint, and Refresh announces changes with them. A renamed service has to be
  // renamed in Refresh too.
  GetBinding()->RegisterService(u"ActionClose", Create<TZEPHSEQuickFileInfoProviderServiceActionClose>(this));
  GetBinding()->RegisterService(u"ActionCopyFile", Create<TZEPHSEQuickFileInfoProviderServiceActionCopyFile>(this));
  GetBinding()->RegisterService(u"ActionCopyInfo", Create<TZEPHSEQuickFileInfoProviderServiceActionCopyInfo>(this));
  GetBinding()->RegisterService(u"ActionEditInfo", Create<TZEPHSEQuickFileInfoProviderServiceActionEditInfo>(this));
  GetBinding()->RegisterService(u"FileName", Create<TZEPHSEQuickFileInfoProviderServiceActionFileName>(this));
}

void TZEPHSEQuickFileInfoProvider::AfterConstruction() {
  TZSEProviderFileInfo::AfterConstruction();
  // Subscribes first and then loads once, because a notification tells only of later changes;
  // without the load the provider would start without the file already playing. If there is no
  // playing-file provider, it stays as constructed.
  if (TZSEProviderPlayingFileInfo* playing = PlayingFileInfo()) {
    playing->GetBinding()->AddClient(this);
    LoadFrom(playing);
  }
}

void TZEPHSEQuickFileInfoProvider::BeforeDestruction() {
  // Unsubscribes before the base class begins its teardown, as the binding would otherwise keep a
  // client that no longer exists. The playing-file provider may be gone by now, hence the test.
  if (TZSEProviderPlayingFileInfo* playing = PlayingFileInfo()) playing->GetBinding()->RemoveClient(this);
  TZSEProviderFileInfo::BeforeDestruction();
}

void TZEPHSEQuickFileInfoProvider::Changed(TComponent*, const String& ServiceName) {
  // Other services of the playing-file provider are ignored. The whole information is loaded
  // again, whoever the sender was.
  if (ServiceName == u"FileInfo")
    if (TZSEProviderPlayingFileInfo* playing = PlayingFileInfo()) LoadFrom(playing);
}

void TZEPHSEQuickFileInfoProvider::Refresh() {
  // Announces the services whose answers depend on the file. The close action is accessible with
  // or without one and needs no notice.
  for (const char16_t* name : {u"ActionCopyFile", u"ActionCopyInfo", u"ActionEditInfo", u"FileName"})
    GetBinding()->Changed(String(name));
}

TZEPHSEPlaybackQueueProvider::TZEPHSEPlaybackQueueProvider(TComponent* AOwner)
    : TZSEProviderCustomPlaybackQueue(AOwner) {}

void TZEPHSEPlaybackQueueProvider::AfterConstruction() {
  TZSEProviderCustomPlaybackQueue::AfterConstruction();
  // Hooks in after the base has finished, so no core message reaches a half-built provider.
  // BeforeDestruction mirrors this and unhooks before the base teardown.
  ProviderHookCore(this);
}

void TZEPHSEPlaybackQueueProvider::BeforeDestruction() {
  ProviderUnhookCore(this);
  TZSEProviderCustomPlaybackQueue::BeforeDestruction();
}

void TZEPHSEPlaybackQueueProvider::CoreMessage(Cardinal Message, Integer Param1, void*, HRESULT&) {
  // Other messages are ignored. A zero parameter disables the provider and any other value enables
  // it.
  if (Message == ZEPH_EVENT_STATE_CHANGED) SetEnabled(Param1 != 0);
}

void TZEPHSEPlaybackQueueProvider::UpdateState() {
  // Each step allows for a missing link: no controller, no playing playlist or no cursor entry
  // each leave the entry null. At the start no playlist is the playing one, so there is no next
  // track and the status is 0 of 0.
  TZEPHPlaylistController* controller = PlaylistController();
  TZEPHPlaylistStorage* storage = controller ? controller->GetPlayingStorage() : nullptr;
  TZEPHPlaylistItem* entry = storage ? storage->GetPlaybackCursorItem() : nullptr;
  SetNextTrack(entry);
  // Entry indexes count from 0 and the status from 1: the third of ten entries has index 2 and
  // gives 3 of 10. Without a cursor entry the position is 0, which cannot be mistaken for the
  // first one.
  SetStatus(entry ? entry->GetIndex() + 1 : 0, storage ? storage->GetItems()->GetCount() : 0);
}

// ---- the runtime's operations --------------------------------------------------------------------

void TZEPHSEProviders::CreateScenes() {
  // The scenes are owned by the manager. The main scene is built first, with the catalogue of
  // named components; the others get few components of their own or none.
  TZSEManager* manager = SkinManager();
  BuildMainScene(manager);

  auto* wheel = Named(Create<TZSEScene>(manager), u"DropWheel");
  for (const char16_t* name :
       {u"DropWheel_OK", u"DropWheel_RND", u"DropWheel_TOP", u"DropWheel_CUR", u"DropWheel_BTM", u"DropWheel_Cancel"})
    Named(Create<TZEPHDropWheelButton>(wheel), name);

  auto* tray = Named(Create<TZSEScene>(manager), u"TrayControl");
  tray->GetProvider()->RegisterService(u"MinimizedToTray", Create<TZEPHSETrayControlServiceRestore>());
  tray->GetProvider()->RegisterService(u"RestoreFromTray", Create<TZEPHSETrayControlServiceRestore>());
  // Needs the tray scene itself, because its accessibility depends on another window having this
  // scene as master.
  tray->GetProvider()->RegisterService(u"PinChildren", Create<TZEPHSETrayControlServicePinChildren>(tray));

  Named(Create<TZSEScene>(manager), u"QFI");
  // Owned by the application and not by the skin manager, unlike the scenes above, so its lifetime
  // is tied to a different owner.
  Named(Create<TZEPHSEContextMenu>(Application), u"ContextMenu");
}

void TZEPHSEProviders::FillDemoPlaylist(TZEPHPlaylistStorage* Playlist) {
  // CreateDemoPlaylists passes the controller's result straight in, so a playlist that could not
  // be made ends here.
  if (!Playlist) return;
  // One layout for the ten entries, not one per entry; and no tags scan: every entry carries the
  // preview's complete information, so a scan would find nothing to read, yet each one costs a
  // worker thread and its calls back into the start's message loop.
  {
    TZEPHPlaylistCommonSettings* settings = PlaylistCommonSettings();
    // The setting is common to all playlists, so its previous value is remembered and not assumed
    // to be on.
    const bool autoScan = settings->GetOption(zpoAutoScanPlaylists);
    settings->SetOption(zpoAutoScanPlaylists, false);
    // Restores the setting when the block ends, also if an exception leaves it early. Since the
    // guard runs after EndUpdate, the scan is still off while the batched changes are applied.
    TScopeGuard restoreAutoScan([&] { settings->SetOption(zpoAutoScanPlaylists, autoScan); });
    Playlist->BeginUpdate();
    for (Integer i = 0; i < 10; ++i) {
      // Each entry gets an information object of its own, filled from the shared preview instance,
      // so the ten do not share one object.
      auto* copy = Create<TZBLFileInfo>();
      copy->Assign(TZBLFileInfoPreview::Instance());
      // The holder keeps the information referenced during InsertEntry and gives up its reference
      // at the end of each pass. The file name must be read while it is alive.
      IPtr<IZBLFileInfo> holder(Create<TZBLFileInfoKeeper>(copy));
      Playlist->InsertEntry(copy->GetFileName(), holder.get(), -1);
    }
    Playlist->EndUpdate();
  }
  // Index 2 is the third entry and exists because ten were just inserted. CreateDemoPlaylists
  // later queues this cursor entry of the active playlist.
  Playlist->SetPlaybackCursorIndex(2);
  // The emulated library stores no marks: the entries hold theirs in their own cache.
  TZEPHPlaylistItems* items = Playlist->GetItems();
  // A common mark for all entries first; the block below then replaces two of them. Swapping the
  // two steps would wipe out the special marks.
  for (Integer i = 0; i < items->GetCount(); ++i) items->Get(i)->SetCachedMark(FileMarkFromFloat(2.5f, true));
  // Index 3 is the highest one used below, so at least four entries are needed. Afterwards entry 1
  // has mark 5, entry 3 has mark 0 and the rest keep 2.5, so a skin shows a full, an empty and a
  // half-way rating.
  if (items->GetCount() > 3) {
    items->Get(1)->SetCachedMark(FileMarkFromFloat(5, false));
    items->Get(3)->SetCachedMark(FileMarkFromFloat(0, false));
    TZEPHPlaylistItem* entry = items->Get(3);
    // Marks one entry as missing, so that a skin's look for such entries can be seen. An entry
    // that already has the flag is not announced again.
    if (!entry->HasItemFlag(zpifFileNotFound)) {
      entry->SetItemFlag(zpifFileNotFound, true);
      // Sent after the flag is set, so whoever reacts to it reads the new state.
      entry->Changed(zpcFileState);
    }
  }
}

void TZEPHSEProviders::CreateDemoPlaylists() {
  // Switched off before the playlists are filled, so the setting already holds for those
  // insertions. Unlike the scan option above, it is not restored here.
  PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
  TZEPHPlaylistController* controller = PlaylistController();
  if (!controller) return;
  // Makes "Playlist 1" to "Playlist 5" and fills each before the next is created, which gives
  // fifty entries in all.
  for (Integer i = 1; i <= 5; ++i) FillDemoPlaylist(controller->NewPlaylist(u"Playlist " + IntToStr(i), true));
  // Queued only: the emulated player starts stopped, so no playlist is the playing one.
  if (TZEPHPlaylistStorage* active = controller->GetActiveStorage())
    if (TZEPHPlaylistItem* entry = active->GetPlaybackCursorItem()) controller->GetQueue()->Add({entry}, false);
}

void ZEPHSEPreviewScenesInitialization() {
  // The two classes registered for properties are not the same two registered by class: the queue
  // provider is created directly in BuildMainScene, while the scene and the wheel button are also
  // registered as classes.
  RegisterPropertiesLazily<TZEPHSEMainFormScene>();
  RegisterPropertiesLazily<TZEPHSEPlaybackQueueProvider>();
  RegisterClass(TZEPHSEMainFormScene::StaticClass());
  RegisterClass(TZEPHDropWheelButton::StaticClass());
}
