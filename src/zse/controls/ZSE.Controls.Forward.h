#pragma once
// The classes of this library that headers name without needing their definitions.

class TZSEControl;
class TZSEMusicLibraryTablePresetsMenu;
class TZSEPlaceInfo;
class TZSEPlaylistView;
class TZSEPlaylistViewItem;
class TZSEPlaylistViewItemList;
class TZSEPlaylistViewNavigator;
class TZSETabControl;
class TZSETextDisplayEx;
class TZSEVisualDisplay;
