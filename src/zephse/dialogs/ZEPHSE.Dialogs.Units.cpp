#include "zephse/dialogs/ZEPHSE.Dialogs.Units.h"

#include "zephse/dialogs/ZEPHSE.Dialogs.Data.h"

namespace {
const TUnit GZephseDialogsUnits[] = {
    {"ZEPHSE.Dialogs.Data", detail::SkinEditorDataInit, nullptr},
};
}  // namespace

TUnitList ZephseDialogsUnits() { return GZephseDialogsUnits; }
