/*
 * Readies the test program in a fixed order: OS units, headless backend, then the preview units.
 */
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "zephse/preview/ZEPHSE.Preview.Units.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZephsePreviewUnits());
}
