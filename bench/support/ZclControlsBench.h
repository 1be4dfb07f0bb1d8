#pragma once
// The start-up shared by the benchmarks of the controls: the units up to the controls, with the
// headless backend installed from Config where the window layer needs it.
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"

inline void InitializeControlsUnits(const THeadlessConfig& Config) {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(Config);
  InitializeUnits(ZclControlsUnits());
}
