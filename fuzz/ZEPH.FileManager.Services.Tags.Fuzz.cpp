// The file manager's tag reader: any bytes under any known extension (picked by the first byte)
// find their container or none and fill a record, never raising. The same bytes also go through
// a plugin's stream, which has no name, so the reader tries every container.

#include <cstddef>
#include <cstdint>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"
#include "zeph/media/ZEPH.FileManager.Services.Tags.h"
#include "zeph/media/ZEPH.Media.Units.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = [] {
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(ZephMediaUnits());
    return true;
  }();
  (void)initialized;
  if (Size == 0) return 0;
  static const char16_t* const names[] = {u"a.mp3", u"a.flac", u"a.ogg", u"a.opus", u"a.m4a",    u"a.wma",
                                          u"a.ape", u"a.mpc",  u"a.wv",  u"a.aac",  u"a.tar.gz", u""};
  const String name = names[Data[0] % (sizeof names / sizeof names[0])];
  TCustomMemoryStream stream(Data + 1, static_cast<NativeInt>(Size - 1));
  TZBLFileInfo info;
  ReadTagsIntoRecord(&stream, name, &info);

  TZBLFileInfo record;
  IPtr<IZEPHFileInfo> pluginInfo(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(&record, false)));
  IPtr<IZEPHStream> pluginStream(static_cast<IZEPHStream*>(
      Create<TZEPHStreamAdapter>(new TCustomMemoryStream(Data + 1, static_cast<NativeInt>(Size - 1)), soOwned, true)));
  ReadFileInfoFromStream(pluginStream.get(), pluginInfo.get());
  return 0;
}
