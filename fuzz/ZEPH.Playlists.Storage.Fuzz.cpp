// A playlist file opened as a whole (summary, entries, groups, settings, preimage) under any known
// extension, picked by the first byte: it loads or stays unloaded, and what loaded saves and
// loads back with the same number of entries.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.Units.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"
#include "zeph/playlists/ZEPH.Playlists.Units.h"

namespace {
const std::string& Folder() {
  static const std::string folder = [] {
    // Every input is written and saved again: in memory where the system has a place for it.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string path = (base / ("zeph-fuzz-playlists-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = (InitializeUnits(OsUnits()), InstallHeadlessBackend(THeadlessConfig::Single(96)),
                                   InitializeUnits(ZephPlaylistsUnits()), true);
  (void)initialized;
  if (Size == 0) return 0;
  static const char* const extensions[] = {"zephpl4", "zephpl", "m3u", "m3u8", "pls", "asx", "wpl", "xspf"};
  const std::string file = Folder() + "/input." + extensions[Data[0] % (sizeof extensions / sizeof extensions[0])];
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data + 1), static_cast<std::streamsize>(Size - 1));
  }
  TZEPHPlaylistStorage opened;
  opened.Init(String(), UTF8ToString(file));
  if (!opened.EnsureLoaded()) return 0;
  const String copy = UTF8ToString(Folder() + "/copy.zephpl4");
  opened.SaveTo(copy, true);
  TZEPHPlaylistStorage again;
  again.Init(String(), copy);
  if (!again.EnsureLoaded() || again.GetItems()->GetCount() != opened.GetItems()->GetCount()) std::abort();
  return 0;
}
