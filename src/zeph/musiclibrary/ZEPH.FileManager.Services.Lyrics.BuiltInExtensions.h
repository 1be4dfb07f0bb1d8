#pragma once
// The lyrics provider of the program itself: lyrics files beside the media file.

#include "zeph/core/ZEPH.Core.Interfaces.Extras.h"
#include "zeph/core/ZEPH.Core.Forward.h"

// Category 1. For each template of the global file masks (expanded with the file's tags), and for
// each format in the repository's order, the first existing file beside the real media file is
// loaded; what that load answers is the answer, so an unreadable file lets the next provider try.
class TZEPHLyricsServiceFileBasedProvider : public TInterfacedObject, public IZEPHExtensionLyricsProvider {
  ZCL_CLASS(TZEPHLyricsServiceFileBasedProvider, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHExtensionLyricsProvider)
 public:
  HRESULT Get(IZEPHTaskOwner* Owner, IZEPHFileInfo* FileInfo, Integer Flags, IZEPHLyrics* Lyrics) override;
  Integer GetCategory() override { return ZEPH_LYRICS_PROVIDER_FILES; }
};

class TZEPHLyricsServiceBuiltInExtensions {
 public:
  TZEPHLyricsServiceBuiltInExtensions() = delete;
  // Registers a new file-based provider with the lyrics service of Core; the provider.
  static IPtr<IZEPHExtensionLyricsProvider> Register(TZEPHCore* Core);
};
