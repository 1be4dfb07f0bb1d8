#pragma once
#include "rtl/RTL.Units.h"

// The data library's units, in dependency order.
TUnitList MusicLibraryDataLibraryUnits();
