#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "os/OS.Fonts.MatchCache.h"

namespace {
// Taken or refused whole; what is taken is written back to the very same bytes (one spelling per
// content), and its stamp can be checked.
void Check(const std::string& Bytes) {
  detail::TFontMatchCacheData data;
  if (!detail::ParseFontMatchCache(Bytes.data(), Bytes.size(), data)) {
    if (!data.Matches.empty() || !data.Stamp.Files.empty()) std::abort();
    return;
  }
  if (detail::WriteFontMatchCache(data) != Bytes) std::abort();
  detail::FontMatchStampCurrent(data.Stamp);
}
}  // namespace

// The font-match cache file from the profile, damaged or foreign: as it comes, and with its last
// eight bytes made the checksum of the rest, so that the parser behind the checksum is reached.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string bytes(reinterpret_cast<const char*>(Data), Size);
  Check(bytes);
  if (Size < 8) return 0;
  const uint64_t sum = detail::FontMatchCacheChecksum(Data, Size - 8);
  for (int i = 0; i < 8; ++i) bytes[Size - 8 + i] = char(sum >> (8 * i));
  Check(bytes);
  return 0;
}
