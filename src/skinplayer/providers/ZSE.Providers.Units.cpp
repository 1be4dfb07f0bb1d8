/*
 * Gathers the setup and teardown routines of the provider units into one static table and gives it
 * out through a single accessor. Two other tables, for the formats and the music library, are
 * named ahead of the providers themselves. The controls table names this accessor in the same way,
 * which chains the layers from formats up to controls.
 */
#include "skinplayer/providers/ZSE.Providers.Units.h"

#include "skinplayer/providers/ZSE.Providers.Actions.Special.h"
#include "skinplayer/providers/ZSE.Providers.Actions.h"
#include "skinplayer/providers/ZSE.Providers.Custom.ContextMenu.h"
#include "skinplayer/providers/ZSE.Providers.Equalizer.h"
#include "skinplayer/providers/ZSE.Providers.Notification.h"
#include "skinplayer/providers/ZSE.Providers.Operators.h"
#include "skinplayer/providers/ZSE.Providers.PlayerState.h"
#include "skinplayer/providers/ZSE.Providers.PlayingFileInfo.h"
#include "skinplayer/providers/ZSE.Providers.PlaylistFileInfo.h"
#include "skinplayer/providers/ZSE.Providers.PlaylistManager.h"
#include "skinplayer/providers/ZSE.Providers.Scheduler.h"
#include "skinplayer/providers/ZSE.Providers.Scriptable.h"
#include "skinplayer/providers/ZSE.Providers.Scrobbler.h"
#include "skinplayer/providers/ZSE.Providers.Slider.h"
#include "skinplayer/providers/ZSE.Providers.Time.h"
#include "skinplayer/providers/ZSE.Providers.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Units.h"
#include "zse/formats/ZSE.Formats.Units.h"

namespace {
// A nullptr in the third column marks a unit with no finalization routine, as for Time, Slider,
// PlayerState and Equalizer, so code that walks the rows has to allow for it. The first two rows
// pass accessor functions, since the arrays behind them are not visible here. The base unit
// ZSE.Providers stands before the units named under it; keep that in mind when inserting a row.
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
};
}  // namespace

// The controls table passes this function by name in its own first row, so a change to its name or
// signature has to be made there too.
TUnitList ZseProvidersUnits() { return GZseProvidersUnits; }
