#include "zephse/desktop/ZEPHSE.Desktop.Units.h"

#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/project/ZEPHSE.Project.Units.h"

namespace {
const TUnit GZephseDesktopUnits[] = {
    UsesUnits(ZephseProjectUnits),
    {"ZEPHSE.DesignDesktop", ZEPHSEDesignDesktopInitialization, nullptr},
};
}  // namespace

TUnitList ZephseDesktopUnits() { return GZephseDesktopUnits; }
