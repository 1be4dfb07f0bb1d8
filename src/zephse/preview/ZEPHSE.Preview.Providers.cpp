#include "zephse/preview/ZEPHSE.Preview.Providers.h"

#include "rtl/RTL.Classes.h"
#include "zse/controls/ZSE.Controls.MusicLibrary.h"
#include "zse/providers/ZSE.Providers.MusicLibrary.h"
#include "zse/providers/ZSE.Providers.PlayingFileInfo.h"
#include "zse/providers/ZSE.Providers.RunningLine.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zeph/core/ZEPH.Core.Interfaces.Extras.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/musiclibrary/ZEPH.ML.Manager.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zephse/preview/ZEPHSE.Preview.Companions.h"
#include "zephse/preview/ZEPHSE.Preview.Emulator.h"
#include "zephse/preview/ZEPHSE.Preview.MusicLibrary.h"
#include "zse/engine/ZSE.Manager.h"

namespace {
IPtr<IZEPHSEPlayerEmulator> GEmulator;
bool GCoverShown = false;
TZEPHSEVisualProvider* GVisualProvider = nullptr;
TZEPHSEVisualPlugin* GVisualPlugin = nullptr;
TZEPHMusicLibrary* GMusicLibrary = nullptr;
TZCLIniFile* GMusicLibraryConfig = nullptr;
}  // namespace

IZEPHSEPlayerEmulator* TZEPHSEProviders::PlayerEmulator() { return GEmulator.get(); }
bool TZEPHSEProviders::GetCoverShown() { return GCoverShown; }
void TZEPHSEProviders::SetCoverShown(bool Value) { GCoverShown = Value; }
TZEPHSEVisualProvider* TZEPHSEProviders::VisualProvider() { return GVisualProvider; }
void TZEPHSEProviders::SetVisualProvider(TZEPHSEVisualProvider* Value) { GVisualProvider = Value; }
TZEPHSEVisualPlugin* TZEPHSEProviders::VisualPlugin() { return GVisualPlugin; }
TZEPHMusicLibrary* TZEPHSEProviders::MusicLibrary() { return GMusicLibrary; }

namespace {
// Steps one to four of the emulators: they stay for the rest of the process.
void CreatePlayerEmulators() {
  auto* emulator = Create<TZEPHSEPlayerEmulator>();
  GEmulator = IPtr<IZEPHSEPlayerEmulator>(emulator);
  // The dispatcher keeps the hook (and with it the emulator) until the core goes.
  TZEPHCore* core = TZEPHCore::Instance();
  core->GetDispatcher()->Hook(emulator);

  // The core keeps the service and the extension until it frees its services.
  core->RegisterService(static_cast<IZEPHServiceAlbumArtImpl*>(Create<TZEPHSEAlbumArtManagerEmulator>()));
  core->RegisterExtension(IZEPHServiceWaveform::IID,
                          static_cast<IZEPHExtensionWaveformProvider*>(Create<TZEPHSEWaveformProvider>()));
  GetFileManager()->SetMusicLibrary(IPtr<IZEPHMusicLibrary>(Create<TZEPHSEFileLibraryEmulator>()));
}
}  // namespace

void TZEPHSEProviders::CreateEmulators() {
  if (!GEmulator) CreatePlayerEmulators();
  // The library goes with the main window that frees it (FreeMusicLibrary): a later main window
  // gets its own, or the skins it opens would find no "prvMusicLibraryManager".
  if (GMusicLibrary) return;
  // The library's settings live in memory only: nothing of the preview is saved.
  GMusicLibraryConfig = Create<TZCLIniFile>();
  GMusicLibrary = Create<TZEPHMusicLibrary>(GMusicLibraryConfig, TZEPHSEMLDataStorage::StaticClass());
  Create<TZSEMusicLibraryManager>(GMusicLibrary);  // owned by the library
  TZEPHMusicLibraryDataSource* source = GMusicLibrary->GetActiveDataSource();
  if (!source) return;
  source->Refresh();
  // Scenes made for an earlier window show this library from now on.
  for (const Char* name : {u"MLGroupingTree", u"MLTable"}) {
    TComponent* control = nullptr;
    if (SkinManager()->FindControl(name, control))
      if (auto* view = dynamic_cast<TZSEMusicLibraryCustomControl*>(control)) view->SetDataController(source);
  }
}

void TZEPHSEProviders::FreeMusicLibrary() {
  FreeAndNil(GMusicLibrary);
  FreeAndNil(GMusicLibraryConfig);
}

void TZEPHSEProviders::RegisterDemoFileType() {
  GetFileManager()->GetKnownFormats()->Register(u"Demo MP3", u"*.mp3;", 0);
  CreateDemoPlaylists();
}

void TZEPHSEProviders::SetPlayerState(Byte State) {
  if (GEmulator) GEmulator->SetState(State);

  TZSERunningLineController* lines = TZSERunningLineController::Instance();
  TZSERunningLineAnimation* settings = lines->GetSettings();
  settings->BeginUpdate();
  settings->SetRunningAnimation(State == PreviewStateStopped ? rraNone : rraLeft);
  settings->SetRunningCyclic(true);
  settings->SetShowingAnimation(rsaTop);
  settings->EndUpdate();
  // The text slides in from the top again, as the player shows a change of state.
  lines->Restart();

  if (TZSEProviderPlayingFileInfo* playing = PlayingFileInfo()) playing->InfoChanged();

  TZEPHSEVisualProvider* provider = GVisualProvider;
  if (!provider) return;
  provider->SetFrozen(State != PreviewStatePlaying);
  if (State != PreviewStateStopped) {
    if (!GVisualPlugin) {
      GVisualPlugin = Create<TZEPHSEVisualPlugin>();
      GVisualPlugin->InfoName = u"Preview";
    }
    if (!provider->GetVisualization())
      provider->SetVisualization(Create<TZEPHEmbeddedVisualization>(
          IPtr<IZEPHExtensionEmbeddedVisualization>(static_cast<IZEPHExtensionEmbeddedVisualization*>(GVisualPlugin))));
    return;
  }
  // Taking it away finalizes it.
  TZEPHEmbeddedVisualization* visualization = provider->GetVisualization();
  provider->SetVisualization(nullptr);
  Free(visualization);
  FreeAndNil(GVisualPlugin);
}

void TZEPHSEProviders::ExecuteAction(TObject* Sender) {
  auto* component = dynamic_cast<TComponent*>(Sender);
  if (!component) return;
  switch (component->GetTag()) {
    case 1:
      SetPlayerState(PreviewStateStopped);
      break;
    case 2:
      SetPlayerState(PreviewStatePlaying);
      break;
    case 3:
      SetPlayerState(GEmulator && GEmulator->GetState() == PreviewStatePlaying ? PreviewStatePaused
                                                                                : PreviewStatePlaying);
      break;
    default:
      // Every other action does nothing, the physical deletes too: a skin under test never
      // touches the designer's playlists or files.
      break;
  }
}

void TZEPHSEProviders::Finalize() {
  FreeMusicLibrary();
  GEmulator = nullptr;
  GCoverShown = false;
  TZEPHSEAlbumArtManagerEmulator::FreeCover();
}
