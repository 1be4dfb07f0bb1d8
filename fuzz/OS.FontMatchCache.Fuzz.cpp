#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "os/OS.Fonts.MatchCache.h"

// The font-match cache file from the profile, damaged or foreign: any bytes are taken or refused
// whole, and what is taken is written back to the very same bytes (one spelling per content).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  detail::TFontMatchCacheData data;
  if (!detail::ParseFontMatchCache(Data, Size, data)) {
    if (!data.Matches.empty() || !data.Stamp.Files.empty()) std::abort();
    return 0;
  }
  const std::string written = detail::WriteFontMatchCache(data);
  if (written != std::string(reinterpret_cast<const char*>(Data), Size)) std::abort();
  detail::FontMatchStampCurrent(data.Stamp);
  return 0;
}
