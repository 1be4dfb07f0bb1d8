/*
 * Keeps a constant table of named units with their initialize and finalize functions and returns
 * it as a list.
 */
#include "musiclibrary/datalibrary/ZDL.Units.h"

#include "musiclibrary/datalibrary/ZDL.GroupingTree.StandardProvider.h"

namespace {
const TUnit GDataLibraryUnits[] = {
    {"ZDL.GroupingTree.StandardProvider", TZDLGroupingTreeFieldHelpers::Initialize, TZDLGroupingTreeFieldHelpers::Finalize},
};
}

TUnitList MusicLibraryDataLibraryUnits() { return GDataLibraryUnits; }
