/*
 * Brings up the OS units, a headless backend and the legacy format units, in that order.
 */
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "zse/formats/ZSE.Formats.Legacy.Units.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZseFormatsLegacyUnits());
}
