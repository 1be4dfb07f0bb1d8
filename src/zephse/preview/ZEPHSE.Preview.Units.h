#pragma once
#include "rtl/RTL.Units.h"

// The preview runtime's units, in dependency order.
TUnitList ZephsePreviewUnits();
