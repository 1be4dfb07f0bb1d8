#pragma once
#include "rtl/RTL.Units.h"

// The main window's units, with every library of the editor under them (component library,
// skin engine, formats, player core, project, desktop, dialogs, preview) in dependency order.
TUnitList ZephseMainUnits();
