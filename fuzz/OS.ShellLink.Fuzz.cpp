#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "os/OS.Shell.h"

// Shell links copied from other systems: any bytes parse without failing, a refused link leaves
// no path, and the paths stay within what the bytes hold (a base path and its suffix may overlap).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  TShellLinkTarget target;
  const bool parsed = ParseShellLink(bytes, target);
  if (!parsed && (!target.Path.empty() || !target.RelativePath.empty())) std::abort();
  if (target.Path.size() > 2 * Size || target.RelativePath.size() > Size) std::abort();
  if (target.Path.find(u'\0') != String::npos) std::abort();
  return 0;
}
