#pragma once
// The units under the component library on the headless backend with a running clock: what
// the benchmarks of the player's and the editor's code start before their own units.

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"

inline void StartHeadlessUnits() {
  InitializeUnits(OsUnits());
  THeadlessConfig config;
  config.ManualClock = false;
  InstallHeadlessBackend(config);
  InitializeUnits(ZclBaseUnits());
}
