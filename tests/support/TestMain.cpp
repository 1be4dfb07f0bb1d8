#include <gtest/gtest.h>

#include <cstdlib>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"

namespace {

// A killed death-test child leaves its folder behind; the parent removes it once the test is over.
class TDeathTestFolders : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { RemoveDeathTestFolders(); }
};

}  // namespace

int main(int argc, char** argv) {
  // The power actions go to the session manager on the system bus: no test, and no editor a test
  // starts, may reach the machine's own. A test that needs the bus starts a private one.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zephse-tests-have-no-system-bus", 1);
  // The leaks of system libraries' own caches are suppressed for the programs a test starts (the
  // editor, a death test's fresh run) also when this one was run by hand, without CTest's
  // LSAN_OPTIONS: fontconfig's configuration of some font packages leaks at every start.
  setenv("LSAN_OPTIONS", "suppressions=" ZEPHSE_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0", 0);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TDeathTestFolders);
  Exception::SetStackTraceCapture(true);
  ZephseTestSetup();
  int result = RUN_ALL_TESTS();
  FinalizeUnits();
  return result;
}
