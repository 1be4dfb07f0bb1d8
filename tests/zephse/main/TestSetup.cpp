#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/main/ZEPHSE.Main.Units.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZephseMainUnits());
  // The editor's configuration file, where the main window and dialogs keep their settings, in a
  // profile of the test's own.
  CoreConfigSetPath(UTF8ToString(TempDir()) + u"/profile/");
}
