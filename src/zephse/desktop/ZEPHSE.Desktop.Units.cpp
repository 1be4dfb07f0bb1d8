/*
 * Builds the unit table for the design desktop: the controls' units come first, then its own
 * initialization entry.
 */
#include "zephse/desktop/ZEPHSE.Desktop.Units.h"

#include "zse/controls/ZSE.Controls.Units.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"

namespace {
const TUnit GZephseDesktopUnits[] = {
    UsesUnits(ZseControlsUnits),
    {"ZEPHSE.DesignDesktop", ZEPHSEDesignDesktopInitialization, nullptr},
};
}  // namespace

TUnitList ZephseDesktopUnits() { return GZephseDesktopUnits; }
