/*
 * Lists the main window's units for the program's start and end; only ZEPHSE.MainForm brings
 * routines.
 */
#include "zephse/editor/main/ZEPHSE.Main.Units.h"

#include "zephse/editor/main/ZEPHSE.MainForm.h"

namespace {
const TUnit GZephseMainUnits[] = {
    {"ZEPHSE.Main", nullptr, nullptr},
    {"ZEPHSE.MainForm", detail::MainFormInit, detail::MainFormFin},
};
}  // namespace

TUnitList ZephseMainUnits() { return GZephseMainUnits; }
