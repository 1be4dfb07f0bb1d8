/*
 * Lists the data library's units in one static table, each named entry pairing a unit with its
 * start-up routine and an optional clean-up routine, and hands the table out as a unit list. The
 * core units are pulled in by the first entry.
 */
#include "zeph/datalibrary/ZDL.Units.h"

#include "zeph/datalibrary/ZDL.Core.h"
#include "zeph/datalibrary/ZDL.GroupingTree.StandardProvider.h"
#include "zeph/datalibrary/ZDL.Storage.h"
#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.AlphabeticIndex.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.FilterBox.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.Painting.h"
#include "zeph/core/ZEPH.Core.Units.h"

namespace {
// Only the grouping tree's standard provider has a Finalize to match its Initialize; the other
// named units pass null there.
const TUnit GDataLibraryUnits[] = {
    UsesUnits(ZephCoreUnits),
    {"ZDL.Core", RegisterFilterClasses, nullptr},
    {"ZDL.GroupingTree.StandardProvider", TZDLGroupingTreeFieldHelpers::Initialize, TZDLGroupingTreeFieldHelpers::Finalize},
    {"ZDL.Storage", RegisterDataStorageClasses, nullptr},
    {"ZDL.UI.Views", RegisterTableViewFilterBoxClasses, nullptr},
    {"ZDL.UI.Views.Table.Painting", RegisterTableViewPaintingClasses, nullptr},
    {"ZDL.UI.Views.GroupingTree", RegisterGroupingTreeViewClasses, nullptr},
    {"ZDL.UI.Views.GroupingTree.AlphabeticIndex", RegisterAlphabeticIndexClasses, nullptr},
};
}

TUnitList MusicLibraryDataLibraryUnits() { return GDataLibraryUnits; }
