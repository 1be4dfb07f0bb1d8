// The program's tests start the system through the program's own start, as zephse does, on the
// headless backend; only the program folder (where the profile goes) is the test's own.
#include <cstdio>
#include <cstdlib>

#include "app/App.Startup.h"
#include "os/backends/headless/OS.Headless.h"
#include "program/ProgramFixture.h"
#include "support/TestSupport.h"
#include "zeph/core/ZEPH.Core.Config.h"

namespace {

TDisplayBackendKind InstallTestBackend(String&) {
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  return TDisplayBackendKind::Headless;
}

}  // namespace

void ZephseTestSetup() {
  const String folder = UTF8ToString(TempDir()) + u"/program/";
  detail::CoreSetProgramFolder(folder);
  const char* argv[] = {"zephse"};
  String error;
  if (!StartProgram(1, argv, InstallTestBackend, ProgramStartOptions(), error)) {
    std::fprintf(stderr, "the program did not start: %s\n", StringToUTF8(error).c_str());
    std::abort();
  }
}

TEditorStartOptions& ProgramStartOptions() {
  static TEditorStartOptions options;
  return options;
}
