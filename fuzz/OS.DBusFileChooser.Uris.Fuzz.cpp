// The file URIs of the desktop file chooser's reply: any text gives a local absolute path without
// a NUL, or nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "os/backends/dbus/OS.DBusFileChooser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string path = detail::FileUriToPath(std::string(reinterpret_cast<const char*>(Data), Size));
  if (path.empty()) return 0;
  if (path[0] != '/' || path.find('\0') != std::string::npos || path.size() > Size) std::abort();
  return 0;
}
