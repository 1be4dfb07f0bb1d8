// Skin forms on a private Xvfb server with the SDL backend. Without a server (or without SDL)
// the units still start on the headless backend and every test skips with the reason.
#include <string>

#include "os/OS.Units.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "support/XvfbBackend.h"
#include "zse/engine/ZSE.Engine.Units.h"
#include "zse/engine/x11/ZSE.X11.TestSupport.h"

TXvfb& ZseX11Server() {
  // Outlives the units (finalized at the end of main), so SDL leaves the server before it ends.
  static TXvfb server;
  return server;
}

std::string& ZseX11SkipReason() {
  static std::string reason;
  return reason;
}

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallXvfbOrHeadlessBackend(ZseX11Server(), ZseX11SkipReason());
  InitializeUnits(ZseEngineUnits());
}
