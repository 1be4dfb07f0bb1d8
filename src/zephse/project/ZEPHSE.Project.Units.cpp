#include "zephse/project/ZEPHSE.Project.Units.h"

#include "zse/controls/ZSE.Controls.Units.h"
#include "zeph/media/ZEPH.Media.Units.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zse/formats/ZSE.Formats.Legacy.Units.h"

namespace {
const TUnit GZephseProjectUnits[] = {
    // A project of an older skin generation is converted on open: its readers and converters
    // come before the project formats that replace the player's package list.
    UsesUnits(ZseFormatsLegacyUnits),
    UsesUnits(ZephMediaUnits),
    UsesUnits(ZseControlsUnits),
    {"ZEPHSE.Project.Format", TZEPHSEHelper::RegisterProjectFormats, nullptr},
};
}  // namespace

TUnitList ZephseProjectUnits() { return GZephseProjectUnits; }
