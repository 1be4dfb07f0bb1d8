/*
 * Gathers the start-up and shut-down routines of the playlists library in one table, with the
 * media library's units in front as a prerequisite. A row names a unit and gives its
 * initialization and its finalization, with nullptr where it has nothing to run at that stage. The
 * one public function only hands the table out; running the routines is up to the caller.
 */
#include "zeph/playlists/ZEPH.Playlists.Units.h"

#include "zeph/media/ZEPH.Media.Units.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zeph/playlists/ZEPH.Playlists.Formats.ASX.h"
#include "zeph/playlists/ZEPH.Playlists.Formats.M3U.h"
#include "zeph/playlists/ZEPH.Playlists.Formats.PL3.h"
#include "zeph/playlists/ZEPH.Playlists.Formats.PL4.h"
#include "zeph/playlists/ZEPH.Playlists.Formats.XSPF.h"
#include "zeph/playlists/ZEPH.Playlists.Formats.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Folders.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Playlist.h"
#include "zeph/playlists/ZEPH.Playlists.Service.Adapters.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.Helpers.h"
#include "zeph/playlists/ZEPH.Playlists.Tools.h"
#include "zeph/ui/ZEPH.UI.SearchPathList.h"

namespace {
// The order of rows matters. The row "ZEPH.Playlists.Formats" stands before the individual
// formats, so its initialization comes ahead of theirs; a new format belongs after it, and its
// place among the others sets its priority when a signature is matched.
const TUnit GZephPlaylistsUnits[] = {
    UsesUnits(ZephMediaUnits),
    {"ZEPH.Playlists.Settings", detail::PlaylistSettingsInitialization, detail::PlaylistSettingsFinalization},
    {"ZEPH.Playlists.Tools", detail::PlaylistToolsInitialization, detail::PlaylistToolsFinalization},
    {"ZEPH.Playlists.Formats", detail::PlaylistFormatsInitialization, TZEPHPlaylistFormats::Finalize},
    // Registration order decides which format a content signature picks first.
    {"ZEPH.Playlists.Formats.XSPF", detail::XSPFFormatInitialization, detail::XSPFFormatFinalization},
    {"ZEPH.Playlists.Formats.PL3", detail::PL3FormatInitialization, nullptr},
    {"ZEPH.Playlists.Formats.PL4", detail::PL4FormatInitialization, nullptr},
    {"ZEPH.Playlists.Formats.M3U", detail::M3UFormatsInitialization, nullptr},
    {"ZEPH.Playlists.Formats.ASX", detail::ASXFormatsInitialization, nullptr},
    {"ZEPH.Playlists.Storage.Helpers", nullptr, TZEPHPlaylistItemFormatStringFactory::FinalizeInstance},
    {"ZEPH.Playlists.Preimages", nullptr, TZEPHPlaylistPreimageRepository::Finalize},
    {"ZEPH.UI.SearchPathList", detail::SearchPathListInitialization, nullptr},
    {"ZEPH.Playlists.Preimages.Folders", detail::PlaylistPreimagesFoldersInitialization, nullptr},
    {"ZEPH.Playlists.Preimages.Playlist", detail::PlaylistPreimagesPlaylistInitialization, nullptr},
    {"ZEPH.Playlists.Controller", detail::PlaylistControllerInitialization, detail::PlaylistControllerFinalization},
    {"ZEPH.Playlists.Service.Adapters", detail::PlaylistAdaptersInitialization, nullptr},
};
}

// The array has static storage, so the returned list stays usable after the call even where it
// merely refers to the rows.
TUnitList ZephPlaylistsUnits() { return GZephPlaylistsUnits; }
