// The bindings map and editor on a private Xvfb server with the SDL backend. Without a server (or
// without SDL) the units still start on the headless backend and every test skips with the reason.
#include "os/OS.Units.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "support/XvfbBackend.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/project/ZEPHSE.Project.Units.h"
#include "zse/engine/ZSE.BindingsTestSupport.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallDisplayTestBackend();
  InitializeUnits(ZephseProjectUnits());
  RegisterBindingTestClasses();
  // The editor's configuration file, where dialogs keep their settings, in a profile of the test's own.
  CoreConfigSetPath(UTF8ToString(TempDir()) + u"/profile-bindings-x11/");
}
