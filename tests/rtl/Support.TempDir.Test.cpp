/*
 * Checks what happens to temporary folders when a death-test child is killed or exits. Each test
 * fills the parent's folder first, lets a child end, then looks at both the parent's file and the
 * folders found by ChildFolders. Both tests run in both death-test styles.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The temporary folders the death-test children of this process made.
std::vector<fs::path> ChildFolders() {
  // The parent's process id is part of the name, so folders left by other test processes are not
  // counted.
  const std::string prefix = "zephse-test-" + std::to_string(getpid()) + "-child-";
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
    if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
  return found;
}

bool Holds(const fs::path& Folder, const std::string& Name) {
  for (const auto& entry : fs::recursive_directory_iterator(Folder))
    if (entry.path().filename() == Name) return true;
  return false;
}

void WriteAndDie(const std::string& Name) {
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // kill. SIGKILL cannot be caught, so no exit handler cleans up.
  std::ofstream(fs::path(TempDir()) / Name) << "child";
  raise(SIGKILL);
}

}  // namespace

// Re-executed children start afresh; forked ones inherit the parent's folder and its exit handler.
class TempDirDeathTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TempDirDeathTest, AKilledChildsFolderIsItsOwnAndTheParentRemovesIt) {
  GTEST_FLAG_SET(death_test_style, GetParam());
  const fs::path own = TempDir();
  std::ofstream(own / "parent") << "parent";
  EXPECT_EXIT(WriteAndDie("child"), ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_FALSE(fs::exists(own / "child"));
  const std::vector<fs::path> children = ChildFolders();
  // Has to be an ASSERT, because the next line indexes the vector.
  ASSERT_EQ(children.size(), 1u);
  EXPECT_TRUE(Holds(children[0], "child"));

  RemoveDeathTestFolders();
  EXPECT_TRUE(ChildFolders().empty());
  EXPECT_TRUE(fs::exists(own / "parent"));
}

TEST_P(TempDirDeathTest, AChildThatExitsKeepsTheParentsFolder) {
  GTEST_FLAG_SET(death_test_style, GetParam());
  const fs::path own = TempDir();
  std::ofstream(own / "parent") << "parent";
  EXPECT_EXIT(
      {
        TempDir();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::exists(own / "parent"));
  // A child that ends normally removes its own folder.
  EXPECT_TRUE(ChildFolders().empty());
}

INSTANTIATE_TEST_SUITE_P(Styles, TempDirDeathTest, ::testing::Values("threadsafe", "fast"));
