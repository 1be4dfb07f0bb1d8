#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "zeph/playlists/ZEPH.Playlists.Units.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZephPlaylistsUnits());
}

// The peer parser leaks small strings of its own (through GLib and libxml2, whose frames the fast
// unwinder cannot follow); only this program links it. Matched by library, not by function: a
// machine without the symbolizer has no function names.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libtotem-plparser.so\nleak:libglib-2.0.so\nleak:libxml2.so\n";
}
