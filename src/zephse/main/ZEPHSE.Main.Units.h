#pragma once
#include "rtl/RTL.Units.h"

// The main window's units, in dependency order; the program starts them after the preview's.
TUnitList ZephseMainUnits();

// Starts the units of every library above the component library's base (graphics, interface,
// controls, skin engine, player core, preview, dialogs) and the main window's last, in
// dependency order. The program calls it, and the main window's tests.
void InitializeEditorUnits();
