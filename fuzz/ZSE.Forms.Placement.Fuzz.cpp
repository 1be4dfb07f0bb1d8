// The stored place anchors of a skin form (its per-skin settings): any section loads, places a
// form on two monitors without overflowing, and saves and loads back the same anchors.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "support/FuzzIni.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zse/engine/ZSE.Forms.Placement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = (InitializeUnits(RtlUnits()), true);
  (void)initialized;
  const std::unique_ptr<TZCLIniFile> ini = FuzzIniInput(Data, Size);
  // A null result means there is no section to read, so the run ends here, before ini is
  // dereferenced.
  if (!ini) return 0;
  TZCLIniFileSection* section = ini->GetSection(u"Form", true);
  std::vector<TMonitorDesc> monitors(2);
  monitors[0].Bounds = TRect(0, 0, 1920, 1080);
  monitors[0].WorkArea = TRect(0, 0, 1920, 1040);
  monitors[0].Primary = true;
  // The second monitor starts at the first one's right edge, x = 1920, and reaches from y = -200
  // to 824, so it is 1280 x 1024 with part of it at negative coordinates.
  monitors[1].Bounds = monitors[1].WorkArea = TRect(1920, -200, 3200, 824);
  TZSEFormPlaceAnchors anchors(nullptr);
  anchors.LoadSettings(section, monitors);
  TZSEFormSizeLimits limits;
  limits.MinWidth = 100;
  limits.MinHeight = 50;
  anchors.Apply(TRect(100, 100, 500, 400), TRect(4, 4, 4, 4), limits, monitors);
  std::unique_ptr<TZCLIniFile> saved(TZCLIniFile::CreateInMemory());
  anchors.SaveSettings(saved->GetSection(u"Form", true));
  TZSEFormPlaceAnchors again(nullptr);
  again.LoadSettings(saved->GetSection(u"Form", true), monitors);
  // Settings are saved after Apply, so the comparison covers the anchors as the placement left
  // them. Reading them back against the same two monitors keeps the screen index and size
  // comparable.
  if (again.GetMagnets() != anchors.GetMagnets() || again.GetOffsets() != anchors.GetOffsets() ||
      again.GetScreenIndex() != anchors.GetScreenIndex() || again.GetScreenSize() != anchors.GetScreenSize())
    std::abort();
  return 0;
}
