#pragma once
// The classes of this library that headers name without needing their definitions.

class TZSEAction;
class TZSECustomContextMenu;
class TZSECustomProvider;
class TZSEFullScreenVisualDisplay;
class TZSEProviderPlayingFileInfo;
class TZSEProviderScrobbler;
