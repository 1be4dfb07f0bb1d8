#include "zephse/editor/main/ZEPHSE.Main.Units.h"

namespace {
const TUnit GZephseMainUnits[] = {
    {"ZEPHSE.Main", nullptr, nullptr},
};
}  // namespace

TUnitList ZephseMainUnits() { return GZephseMainUnits; }
