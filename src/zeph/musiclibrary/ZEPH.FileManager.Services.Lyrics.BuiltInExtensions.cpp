/*
 * Finds a lyrics file beside a media file and loads it into the lyrics object that the request
 * supplies. Register adds a provider to the core's lyrics service, whose tasks then call Get for
 * the file category. Get takes its masks from the global options, not from those of the request,
 * and pairs them with the repository's formats until a file exists.
 */
#include "zeph/musiclibrary/ZEPH.FileManager.Services.Lyrics.BuiltInExtensions.h"

#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/musiclibrary/ZBL.SubTitles.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.Lyrics.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.h"

HRESULT TZEPHLyricsServiceFileBasedProvider::Get(IZEPHTaskOwner*, IZEPHFileInfo* FileInfo, Integer,
                                                 IZEPHLyrics* Lyrics) {
  if (!FileInfo || !Lyrics) return E_INVALIDARG;
  try {
    TZEPHFileManager* manager = GetFileManager();
    const String name = PropertyListReadString(FileInfo, ZEPH_FILEINFO_FILE_NAME);
    if (name.empty()) return E_FAIL;
    // Lyrics of a part of a container file lie beside the container.
    const String realFile = manager->GetRealFileName(name);
    IPtr<IZEPHFileInfoInternal> internal;
    const TZBLCustomFileInfo* record = Supports(FileInfo, internal) ? internal->GetRecord() : nullptr;
    const String masks = GlobalLyricsSearchOptions() ? GlobalLyricsSearchOptions()->GetFileMasks() : String();
    // With "%filename%;%artist% - %title%" (29 characters) the first mask ends at 10 and start
    // becomes 11; the second ends at 29 and start becomes 30, which stops the loop.
    size_t start = 0;
    while (start <= masks.size()) {
      size_t end = masks.find(u';', start);
      if (end == String::npos) end = masks.size();
      const String mask = masks.substr(start, end - start);
      start = end + 1;
      if (mask.empty()) continue;
      const String expanded = record ? FormatFileNameMask(mask, record) : mask;
      // Formats are the inner loop, so an earlier mask wins over a later one whatever the
      // extension.
      for (Integer i = 0; i < TZBLSubTitlesFormatRepository::Count(); ++i) {
        const String candidate =
            ResolveRelativeFileName(realFile, expanded + TZBLSubTitlesFormatRepository::Items(i)->GetExtension());
        // A file that is there is the user's lyrics even when it cannot be read: the search ends,
        // so that no later provider answers instead (and an auto-saved find never replaces it).
        if (manager->FileExists(candidate) && !manager->IsForeignURL(candidate)) {
          Lyrics->LoadFromFile(MakePluginString(candidate).get());
          return S_OK;
        }
      }
    }
    // A negative result makes AskProviders go on to the next provider.
    return E_FAIL;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

IPtr<IZEPHExtensionLyricsProvider> TZEPHLyricsServiceBuiltInExtensions::Register(TZEPHCore* Core) {
  IPtr<IZEPHExtensionLyricsProvider> provider(Create<TZEPHLyricsServiceFileBasedProvider>());
  Core->RegisterExtension(IIDOf<IZEPHServiceLyrics>(), provider.get());
  return provider;
}
