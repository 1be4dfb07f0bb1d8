// The bindings map on a private Xvfb server with the SDL backend. Without a server (or without
// SDL) the units still start on the headless backend and every test skips with the reason.
#include "os/OS.Units.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "support/XvfbBackend.h"
#include "zse/engine/ZSE.BindingsTestSupport.h"
#include "zse/engine/ZSE.Engine.Units.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallDisplayTestBackend();
  InitializeUnits(ZseEngineUnits());
  RegisterBindingTestClasses();
}
