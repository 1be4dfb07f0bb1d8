// The SDL backend with another program's windows on a private Xvfb server: a small peer the tests
// run on their own X connection. Without a server every test skips.
#include <string>

#include "XdndPeer.h"
#include "os/OS.Units.h"
#include "os/backends/sdl/OS.Sdl.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"

TXvfb& XdndServer() {
  // Outlives the units (finalized at the end of main), so SDL leaves the server before it ends.
  static TXvfb server;
  return server;
}

std::string& XdndSkipReason() {
  static std::string reason;
  return reason;
}

void ZephseTestSetup() {
  InitializeUnits(RtlUnits());
  InitializeUnits(OsUnits());
  if (::testing::GTEST_FLAG(list_tests)) return;
  std::string error;
  if (!XdndServer().Start(error)) {
    XdndSkipReason() = "Xvfb cannot start: " + error;
    return;
  }
  XdndServer().Export();
  String sdlError;
  if (!InstallSdlBackend(&sdlError)) XdndSkipReason() = "SDL cannot open the Xvfb display: " + StringToUTF8(sdlError);
}
