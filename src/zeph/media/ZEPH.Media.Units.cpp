/*
 * Builds the start-up table of the media library, in which each entry pairs a unit's name with the
 * routine that sets it up and the one that tears it down, nullptr standing for a unit that has no
 * such step.
 */
#include "zeph/media/ZEPH.Media.Units.h"

#include "zeph/core/ZEPH.Core.Units.h"
#include "zeph/media/ZBL.FileChangeNotifier.h"
#include "zeph/media/ZBL.FileInfo.Formatter.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.Legend.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.Service.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.h"
#include "zeph/media/ZEPH.FileManager.Services.Tags.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/media/ZTL.FileFormats.FLAC.h"
#include "zeph/media/ZTL.FileFormats.M4A.h"
#include "zeph/media/ZTL.FileFormats.WMA.h"
#include "zeph/media/ZTL.Ogg.Opus.h"
#include "zeph/media/ZTL.Ogg.Vorbis.h"

namespace {
// The core library's units come in through the first entry, ahead of everything here. Position
// matters: a unit placed before one whose set-up it relies on would start too early, so a new
// entry belongs after all it depends on.
const TUnit GZephMediaUnits[] = {
    UsesUnits(ZephCoreUnits),
    {"ZBL.FileInfo", detail::ZBLFileInfoInitialization, nullptr},
    {"ZBL.FileInfo.Formatter", nullptr, TZBLFileInfoPreview::FinalizeInstance},
    {"ZBL.FileChangeNotifier", nullptr, TZBLFileChangeNotifier::FinalizeInstance},
    {"ZEPH.FileManager", detail::FileManagerInitialization, detail::FileManagerFinalization},
    {"ZEPH.FileInfo.Formatter", RegisterFileInfoWithCore,
     [] {
       // One entry has room for a single teardown routine, so this lambda releases two instances,
       // the legend's before the factory's.
       TZEPHFileInfoFormatterLegend::FinalizeInstance();
       TZEPHFileInfoFormatStringFactory::FinalizeInstance();
     }},
    {"ZTL.FileFormats.FLAC", detail::ZTLFlacInitialization, nullptr},
    {"ZTL.FileFormats.WMA", detail::ZTLWMAInitialization, nullptr},
    {"ZTL.FileFormats.M4A", detail::ZTLM4AInitialization, nullptr},
    {"ZTL.Ogg.Vorbis", detail::ZTLOggVorbisInitialization, nullptr},
    {"ZTL.Ogg.Opus", detail::ZTLOpusInitialization, nullptr},
    {"ZEPH.FileManager.Services.Tags", detail::FileManagerTagsInitialization, detail::FileManagerTagsFinalization},
};
}

TUnitList ZephMediaUnits() { return GZephMediaUnits; }
