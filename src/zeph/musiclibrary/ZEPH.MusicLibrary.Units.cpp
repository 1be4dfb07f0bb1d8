/*
 * Gathers the units of the music library into one static table, which ZephMusicLibraryUnits hands
 * out, with the playlist units and the data library's units nested at its head.
 */
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Units.h"

#include "zeph/datalibrary/ZDL.Units.h"
#include "zeph/musiclibrary/ZBL.SubTitles.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.AlbumArts.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.Lyrics.h"
#include "zeph/musiclibrary/ZEPH.ML.Types.Preimage.h"
#include "zeph/musiclibrary/ZEPH.ML.Types.h"
#include "zeph/musiclibrary/ZEPH.ML.UI.DataViews.h"
#include "zeph/playlists/ZEPH.Playlists.Units.h"

namespace {
// An entry gives a name, an initialization and a finalization, with nullptr where a unit has no
// finalization. A new unit belongs below those it depends on.
const TUnit GZephMusicLibraryUnits[] = {
    UsesUnits(ZephPlaylistsUnits),
    UsesUnits(MusicLibraryDataLibraryUnits),
    {"ZBL.SubTitles", detail::SubTitlesInitialization, detail::SubTitlesFinalization},
    {"ZEPH.FileManager.Services.AlbumArts", detail::AlbumArtsInitialization, detail::AlbumArtsFinalization},
    {"ZEPH.FileManager.Services.Lyrics", detail::LyricsInitialization, detail::LyricsFinalization},
    {"ZEPH.ML.Types", detail::MLTypesInitialization, nullptr},
    {"ZEPH.ML.UI.DataViews", detail::MLDataViewsInitialization, nullptr},
    {"ZEPH.ML.Types.Preimage", detail::MLTypesPreimageInitialization, detail::MLTypesPreimageFinalization},
};
}  // namespace

TUnitList ZephMusicLibraryUnits() { return GZephMusicLibraryUnits; }
