#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/project/ZEPHSE.Project.Units.h"
#include "zse/engine/ZSE.BindingsTestSupport.h"
#include "zse/script/ZSE.Script.Skin.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZephseProjectUnits());
  RegisterBindingTestClasses();
  // The editor's configuration file, where dialogs keep their settings, in a profile of the test's own.
  CoreConfigSetPath(UTF8ToString(TempDir()) + u"/profile-bindings/");
}
