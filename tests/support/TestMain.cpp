#include <gtest/gtest.h>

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
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TDeathTestFolders);
  Exception::SetStackTraceCapture(true);
  ZephseTestSetup();
  int result = RUN_ALL_TESTS();
  FinalizeUnits();
  return result;
}
