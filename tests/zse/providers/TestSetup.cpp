#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "zse/providers/ZSE.Providers.Units.h"
#include "support/TestSupport.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/core/ZEPH.Core.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZseProvidersUnits());
  // Plugin strings and objects, as the player sets them up for its plugins.
  TZEPHAPIWrappers::Initialize(TZEPHCore::Instance());
}
