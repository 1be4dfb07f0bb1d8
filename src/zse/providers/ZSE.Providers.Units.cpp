/*
 * Puts the start-up and shut-down routines of the provider units into one ordered table and hands
 * it out as a unit list. The table first pulls in the lists of the formats and the music library,
 * then names the provider base unit, then the units of the single providers. An entry pairs a unit
 * name with its routines, so a provider whose entry is left out is not started through this list.
 */
#include "zse/providers/ZSE.Providers.Units.h"

#include "zse/providers/ZSE.Providers.Actions.Special.h"
#include "zse/providers/ZSE.Providers.Actions.h"
#include "zse/providers/ZSE.Providers.Custom.ContextMenu.h"
#include "zse/providers/ZSE.Providers.Equalizer.h"
#include "zse/providers/ZSE.Providers.Notification.h"
#include "zse/providers/ZSE.Providers.Operators.h"
#include "zse/providers/ZSE.Providers.PlaybackQueue.h"
#include "zse/providers/ZSE.Providers.PlayerState.h"
#include "zse/providers/ZSE.Providers.PlayingFileInfo.h"
#include "zse/providers/ZSE.Providers.PlaylistFileInfo.h"
#include "zse/providers/ZSE.Providers.PlaylistManager.h"
#include "zse/providers/ZSE.Providers.Scheduler.h"
#include "zse/providers/ZSE.Providers.Scriptable.h"
#include "zse/providers/ZSE.Providers.Scrobbler.h"
#include "zse/providers/ZSE.Providers.Slider.h"
#include "zse/providers/ZSE.Providers.Time.h"
#include "zse/providers/ZSE.Providers.Visuals.h"
#include "zse/providers/ZSE.Providers.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Units.h"
#include "zse/formats/ZSE.Formats.Units.h"

namespace {
// The order is part of the contract: a unit must stand after the units it depends on, so a new
// entry goes below those it needs. The two UsesUnits entries bring in whole lists and stay at the
// top. nullptr in the third place means that the unit has no finalization routine, as with Time or
// Slider.
const TUnit GZseProvidersUnits[] = {
    UsesUnits(ZseFormatsUnits),
    UsesUnits(ZephMusicLibraryUnits),
    {"ZSE.Providers", ProvidersInitialization, ProvidersFinalization},
    {"ZSE.Providers.Time", ProvidersTimeInitialization, nullptr},
    {"ZSE.Providers.Notification", ProvidersNotificationInitialization, ProvidersNotificationFinalization},
    {"ZSE.Providers.Slider", ProvidersSliderInitialization, nullptr},
    {"ZSE.Providers.Actions", ProvidersActionsInitialization, ProvidersActionsFinalization},
    {"ZSE.Providers.PlayerState", ProvidersPlayerStateInitialization, nullptr},
    {"ZSE.Providers.Actions.Special", ProvidersSpecialActionsInitialization, ProvidersSpecialActionsFinalization},
    {"ZSE.Providers.Equalizer", ProvidersEqualizerInitialization, nullptr},
    {"ZSE.Providers.Operators", ProvidersOperatorsInitialization, ProvidersOperatorsFinalization},
    {"ZSE.Providers.Scheduler", ProvidersSchedulerInitialization, ProvidersSchedulerFinalization},
    {"ZSE.Providers.Scrobbler", ProvidersScrobblerInitialization, ProvidersScrobblerFinalization},
    {"ZSE.Providers.Scriptable", ProvidersScriptableInitialization, ProvidersScriptableFinalization},
    {"ZSE.Providers.Custom.ContextMenu", ProvidersCustomContextMenuInitialization,
     ProvidersCustomContextMenuFinalization},
    {"ZSE.Providers.PlayingFileInfo", ProvidersPlayingFileInfoInitialization, ProvidersPlayingFileInfoFinalization},
    {"ZSE.Providers.PlaylistFileInfo", ProvidersPlaylistFileInfoInitialization,
     ProvidersPlaylistFileInfoFinalization},
    {"ZSE.Providers.PlaylistManager", ProvidersPlaylistManagerInitialization, ProvidersPlaylistManagerFinalization},
    {"ZSE.Providers.PlaybackQueue", ProvidersPlaybackQueueInitialization, nullptr},
    {"ZSE.Providers.Visuals", ProvidersVisualsInitialization, nullptr},
};
}  // namespace

// The table is constant and lives as long as the program, so the result may be used at any time.
TUnitList ZseProvidersUnits() { return GZseProvidersUnits; }
