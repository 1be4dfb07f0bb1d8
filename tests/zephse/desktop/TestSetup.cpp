/*
 * Starts the units the desktop tests run on, with the headless backend installed after the OS
 * units and before the project and desktop units.
 */
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/desktop/ZEPHSE.Desktop.Units.h"
#include "zephse/project/ZEPHSE.Project.Units.h"
#include "zse/script/ZSE.Script.Skin.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZephseProjectUnits());
  InitializeUnits(ZephseDesktopUnits());
}
