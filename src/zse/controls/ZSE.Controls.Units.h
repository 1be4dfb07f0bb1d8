#pragma once
#include "rtl/RTL.Units.h"

// The skin controls' units, in dependency order.
TUnitList ZseControlsUnits();
