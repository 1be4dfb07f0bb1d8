#pragma once
#include "rtl/RTL.Units.h"

// The design desktop's units, in dependency order.
TUnitList ZephseDesktopUnits();
