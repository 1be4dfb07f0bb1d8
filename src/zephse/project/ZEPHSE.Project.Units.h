#pragma once
#include "rtl/RTL.Units.h"

// The skin project's units: the project formats the editor reads and writes, with the older skin
// generations' readers and converters under them.
TUnitList ZephseProjectUnits();
