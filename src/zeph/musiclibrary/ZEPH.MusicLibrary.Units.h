#pragma once
#include "rtl/RTL.Units.h"

// The music library's units, in dependency order.
TUnitList ZephMusicLibraryUnits();
