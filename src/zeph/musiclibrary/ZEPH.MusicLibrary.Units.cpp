#include "zeph/musiclibrary/ZEPH.MusicLibrary.Units.h"

#include "zeph/musiclibrary/ZBL.SubTitles.h"

namespace {
const TUnit GZephMusicLibraryUnits[] = {
    {"ZBL.SubTitles", detail::SubTitlesInitialization, detail::SubTitlesFinalization},
};
}  // namespace

TUnitList ZephMusicLibraryUnits() { return GZephMusicLibraryUnits; }
