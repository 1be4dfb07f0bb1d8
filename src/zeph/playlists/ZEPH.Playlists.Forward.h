#pragma once
// The classes of this library that headers name without needing their definitions.

struct IZEPHPlaybackQueueItemInternal;
struct IZEPHPlaylist;
struct IZEPHPlaylistGroup;
class TZEPHPlaylistBasedPreimage;
class TZEPHPlaylistCustomItem;
class TZEPHPlaylistCustomPreimage;
class TZEPHPlaylistFoldersPreimage;
class TZEPHPlaylistGroup;
class TZEPHPlaylistGroups;
class TZEPHPlaylistItem;
class TZEPHPlaylistItems;
class TZEPHPlaylistPreimageFactory;
class TZEPHPlaylistStorage;
class TZEPHPlaylistStorageAbstractPreimage;
class TZEPHPlaylistStorageHistory;
class TZEPHPlaylistStorageManager;
class TZEPHPlaylistStorageTagsScanTask;
class TfrmFilesScannerDialog;
