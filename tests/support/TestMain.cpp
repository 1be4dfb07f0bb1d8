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
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TDeathTestFolders);
  Exception::SetStackTraceCapture(true);
  ZephseTestSetup();
  int result = RUN_ALL_TESTS();
  FinalizeUnits();
  return result;
}
