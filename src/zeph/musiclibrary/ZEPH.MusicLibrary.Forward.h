#pragma once
// The classes of this library that headers name without needing their definitions.

class TZBLSubTitles;
class TZDLCustomFilterControl;
class TZDLFilterControl;
class TZDLFilterControlGroupRow;
class TZEPHAbstractExtraFileInfoTask;
class TZEPHMLFieldChooser;
class TZEPHMLFileItems;
class TZEPHMLPlaylistPreimage;
class TZEPHMLTableSubClass;
class TZEPHMusicLibrary;
class TZEPHMusicLibraryDataSource;
