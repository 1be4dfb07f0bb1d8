// The bindings map on a private Xvfb server with the SDL backend. Without a server (or without
// SDL) the units still start on the headless backend and every test skips with the reason.
#include <string>

#include "os/OS.Units.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "support/XvfbBackend.h"
#include "zephse/bindings/x11/BindingsX11.TestSupport.h"
#include "zse/engine/ZSE.BindingsTestSupport.h"
#include "zse/engine/ZSE.Engine.Units.h"

TXvfb& BindingsX11Server() {
  // Outlives the units (finalized at the end of main), so SDL leaves the server before it ends.
  static TXvfb server;
  return server;
}

std::string& BindingsX11SkipReason() {
  static std::string reason;
  return reason;
}

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallXvfbOrHeadlessBackend(BindingsX11Server(), BindingsX11SkipReason());
  InitializeUnits(ZseEngineUnits());
  RegisterBindingTestClasses();
}
