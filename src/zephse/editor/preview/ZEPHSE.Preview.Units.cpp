/*
 * Lists the preview's units for the program's start and end. Four entries bring an initialization
 * and no finalization; the providers' entry is the reverse and only cleans up.
 */
#include "zephse/editor/preview/ZEPHSE.Preview.Units.h"

#include "zephse/editor/preview/ZEPHSE.Preview.ContextMenu.h"
#include "zephse/editor/preview/ZEPHSE.Preview.MenuGlyphs.h"
#include "zephse/editor/preview/ZEPHSE.Preview.MusicLibrary.h"
#include "zephse/editor/preview/ZEPHSE.Preview.Providers.h"
#include "zephse/editor/preview/ZEPHSE.Preview.Scenes.h"

namespace {
// Wraps the static Finalize in a plain function, the form the unit table takes.
void PreviewProvidersFin() { TZEPHSEProviders::Finalize(); }

// A null marks a step the unit does not have.
const TUnit GZephsePreviewUnits[] = {
    {"ZEPHSE.Preview.MusicLibrary", ZEPHSEPreviewMusicLibraryInitialization, nullptr},
    {"ZEPHSE.Preview.ContextMenu", ZEPHSEPreviewContextMenuInitialization, nullptr},
    {"ZEPHSE.Preview.MenuGlyphs", ZEPHSEPreviewMenuGlyphsInitialization, nullptr},
    {"ZEPHSE.Preview.Scenes", ZEPHSEPreviewScenesInitialization, nullptr},
    {"ZEPHSE.Preview.Providers", nullptr, PreviewProvidersFin},
};
}  // namespace

TUnitList ZephsePreviewUnits() { return GZephsePreviewUnits; }
