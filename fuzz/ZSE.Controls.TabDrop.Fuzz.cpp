#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zse/controls/ZSE.Controls.TabControl.h"
#include "zcl/base/ZCL.Base.Units.h"

// The configuration another program drags onto the tab strip: any bytes give a name or none, one
// line long and no longer than the data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = (InitializeUnits(OsUnits()), InstallHeadlessBackend(THeadlessConfig::Single(96)),
                                   InitializeUnits(ZclBaseUnits()), true);
  (void)initialized;
  TBytesStream input(TBytes(Data, Data + Size));
  const String name = ZSETabControlDropName(&input);
  if (name.size() > Size) std::abort();
  for (Char c : name)
    if (c == u'\r' || c == u'\n') std::abort();
  return 0;
}
