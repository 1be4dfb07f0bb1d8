/*
 * Lets headers use pointers and references to these classes without including one another, which
 * avoids include cycles; code that creates such an object, reaches its members or derives from its
 * class needs the defining header.
 */
#pragma once
// The classes of this library that headers name without needing their definitions.

class TZDLDataProvider;
class TZDLDataRequest;
class TZDLDataSelection;
class TZDLDataStorage;
class TZDLDataStorageGroupingTreePresets;
class TZDLDataTable;
class TZDLDataTableRow;
class TZDLFieldFilterGroup;
class TZDLFilter;
class TZDLGroupingTree;
class TZDLGroupingTreeNode;
class TZDLGroupingTreeViewAlphabeticIndexViewInfo;
class TZDLIndexedStrings;
class TZDLStyleTableView;
class TZDLTableViewCustomGroupDetailsViewInfo;
class TZDLTableViewFilterBox;
class TZDLTableViewFilterBoxStyle;
class TZDLTableViewGroupDetailsAreaViewInfo;
class TZDLTableViewGroupDetailsContentViewInfo;
class TZDLTableViewPainter;
class TZDLTableViewSubClass;
