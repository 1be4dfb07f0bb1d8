// Controls of the component library on a private Xvfb server with the SDL backend. Without a
// server (or without SDL) the units still start on the headless backend and every test skips.
#include "os/OS.Units.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "support/XvfbBackend.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallDisplayTestBackend();
  InitializeUnits(ZclControlsUnits());
}
