/*
 * Lists the units of the preview runtime for start-up and shutdown, each row pairing a unit's name
 * with its initialization and finalization procedure, where either may be null.
 */
#include "zephse/preview/ZEPHSE.Preview.Units.h"

#include "zephse/dialogs/ZEPHSE.Dialogs.Units.h"
#include "zephse/preview/ZEPHSE.Preview.ContextMenu.h"
#include "zephse/preview/ZEPHSE.Preview.MenuGlyphs.h"
#include "zephse/preview/ZEPHSE.Preview.MusicLibrary.h"
#include "zephse/preview/ZEPHSE.Preview.Providers.h"
#include "zephse/preview/ZEPHSE.Preview.Scenes.h"

namespace {
void PreviewProvidersFin() { TZEPHSEProviders::Finalize(); }

// The dialogs' list leads, so its units stand before the preview units. Providers has nothing to
// start, only something to finalize.
const TUnit GZephsePreviewUnits[] = {
    UsesUnits(ZephseDialogsUnits),
    {"ZEPHSE.Preview.MusicLibrary", ZEPHSEPreviewMusicLibraryInitialization, nullptr},
    {"ZEPHSE.Preview.ContextMenu", ZEPHSEPreviewContextMenuInitialization, nullptr},
    {"ZEPHSE.Preview.MenuGlyphs", ZEPHSEPreviewMenuGlyphsInitialization, nullptr},
    {"ZEPHSE.Preview.Scenes", ZEPHSEPreviewScenesInitialization, nullptr},
    {"ZEPHSE.Preview.Providers", nullptr, PreviewProvidersFin},
};
}  // namespace

TUnitList ZephsePreviewUnits() { return GZephsePreviewUnits; }
