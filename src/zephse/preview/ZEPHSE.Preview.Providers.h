#pragma once
// The preview runtime: what the editor's main window builds so that a skin runs against an
// emulated player. The emulators enter the core as the player's own units would (a message hook,
// services, an extension, the file manager's music-library slot); the scenes supply the player's
// windows, actions, menus and providers by name. Everything here runs on the UI thread.

#include "rtl/RTL.Forward.h"
#include "rtl/RTL.Types.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Forward.h"
#include "zeph/playlists/ZEPH.Playlists.Forward.h"
#include "zephse/preview/ZEPHSE.Preview.Forward.h"

class TZEPHSEProviders {
 public:
  TZEPHSEProviders() = delete;

  // Installs the emulated player, the album-art and file-library emulators and the waveform
  // provider once per process, and the preview's music library unless one lives.
  static void CreateEmulators();
  // The known format "Demo MP3", then the demonstration playlists.
  static void RegisterDemoFileType();
  // The built-in scenes with the main scene's catalogue of actions, menus and providers.
  static void CreateScenes();
  static void CreateDemoPlaylists();
  static void FillDemoPlaylist(TZEPHPlaylistStorage* Playlist);
  // Frees the music library and then its settings file (the main window's destructor).
  static void FreeMusicLibrary();

  // The player-state box's index (0 stopped, 1 paused, 2 playing): the emulator, the running
  // line, the playing file and the visualization follow it.
  static void SetPlayerState(Byte State);
  // The execute handler of the preview's actions, by tag: 1 stops, 2 plays, 3 toggles play and
  // pause, 4 deletes the active playlist's selected entries with their files, 5 the playing entry
  // with its file (both after the user confirmed); anything else does nothing.
  static void ExecuteAction(TObject* Sender);

  // Null before CreateEmulators.
  static IZEPHSEPlayerEmulator* PlayerEmulator();
  // Whether cover requests get the preview's picture: true unless the emulated player is stopped.
  static bool GetCoverShown();
  static void SetCoverShown(bool Value);
  // The preview scene's "prvVisual" while it lives, and the built-in plugin it shows.
  static TZEPHSEVisualProvider* VisualProvider();
  static void SetVisualProvider(TZEPHSEVisualProvider* Value);
  static TZEPHSEVisualPlugin* VisualPlugin();
  // Null before CreateEmulators and after FreeMusicLibrary.
  static TZEPHMusicLibrary* MusicLibrary();

  // The unit's finalization: drops the process-wide references.
  static void Finalize();
};
