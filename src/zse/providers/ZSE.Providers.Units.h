#pragma once
#include "rtl/RTL.Units.h"

// The skin data providers' units, in dependency order.
TUnitList ZseProvidersUnits();
