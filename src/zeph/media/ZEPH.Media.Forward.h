#pragma once
// The classes of this library that headers name without needing their definitions.

struct IZBLFileInfo;
struct IZEPHFileInfo;
struct IZEPHMusicLibrary;
class TMP4Container;
class TMP4Track;
class TZBLChapters;
class TZBLCustomFileInfo;
class TZBLFileInfo;
class TZBLFileInfoFormatStringContext;
class TZBLFileInfoFormatStringFactory;
class TZBLRecentFileList;
class TZBLRecentList;
class TZEPHFileManagerExpandAttributes;
class TZEPHServiceFileSystems;
class TZEPHServiceFileURI;
class TZTLTag;
class TZTLTagAPEv2;
class TZTLTagFieldMapItem;
class TZTLTagID3v1;
class TZTLTagID3v2;
class TZTLTagVorbisComments;
class TZTLTagsContainer;
