// Controls of the component library on a private Xvfb server with the SDL backend. Without a
// server (or without SDL) the units still start on the headless backend and every test skips.
#include <string>

#include "ZclX11.TestSupport.h"
#include "os/OS.Units.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "support/XvfbBackend.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"

TXvfb& ZclX11Server() {
  // Outlives the units (finalized at the end of main), so SDL leaves the server before it ends.
  static TXvfb server;
  return server;
}

std::string& ZclX11SkipReason() {
  static std::string reason;
  return reason;
}

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallXvfbOrHeadlessBackend(ZclX11Server(), ZclX11SkipReason());
  InitializeUnits(ZclControlsUnits());
}
