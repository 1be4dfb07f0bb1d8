#include "musiclibrary/datalibrary/ZDL.Units.h"

namespace {
const TUnit GDataLibraryUnits[] = {
    {"ZDL.Core", nullptr, nullptr},
};
}

TUnitList MusicLibraryDataLibraryUnits() { return GDataLibraryUnits; }
