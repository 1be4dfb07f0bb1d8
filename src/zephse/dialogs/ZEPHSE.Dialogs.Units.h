#pragma once
#include "rtl/RTL.Units.h"

// The editor dialogs' units, in dependency order.
TUnitList ZephseDialogsUnits();
