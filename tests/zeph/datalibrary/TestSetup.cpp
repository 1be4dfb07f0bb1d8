/*
 * Initializes the OS units, installs the headless backend, then initializes the data library's
 * units, in that order.
 */
#include "zeph/datalibrary/ZDL.Units.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(MusicLibraryDataLibraryUnits());
}
