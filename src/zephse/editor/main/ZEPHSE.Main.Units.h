#pragma once
#include "rtl/RTL.Units.h"

// The main window's units, in dependency order; the program starts them after the preview's.
TUnitList ZephseMainUnits();
