// main() of the graphics benchmarks: the units up to the graphics library start on the headless
// backend at 96 DPI, so fonts and surfaces measure as in the tests.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"

int main(int argc, char** argv) {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZclGraphicsUnits());
  benchmark::Initialize(&argc, argv);
  RunSpecifiedBenchmarksWithRatios();
  benchmark::Shutdown();
  FinalizeUnits();
  return 0;
}
