// The leak check of the sanitized build suppresses what a system library leaks of its own (fontconfig
// parsing some font packages' configuration) and nothing of ours, in a program started afresh as
// the tests start the editor: with the environment it inherits, however the tests were run.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define OS_TEST_LEAK_CHECK 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define OS_TEST_LEAK_CHECK 1
#endif
#ifdef OS_TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#ifdef OS_TEST_LEAK_CHECK
void* volatile GKept = nullptr;

// The block's address leaves no trace on the stack the check scans: it is made and dropped in a
// frame of its own, which the next call's zeroes overwrite.
[[gnu::noinline]] void LeakOne(bool Fontconfig) {
  GKept = Fontconfig ? static_cast<void*>(FcPatternCreate()) : std::malloc(64);
  GKept = nullptr;
}
[[gnu::noinline]] void ClearStack() {
  volatile char scratch[4096];
  for (size_t i = 0; i < sizeof scratch; ++i) scratch[i] = 0;
}

// The leak check of a fresh run of this program (the death test re-executes it) after one leak;
// 0 when it reports nothing.
[[noreturn]] void CheckAfterLeak(bool Fontconfig) {
  LeakOne(Fontconfig);
  ClearStack();
  _exit(__lsan_do_recoverable_leak_check() == 0 ? 0 : 1);
}
#endif

TEST(LeakSuppressions, AFontconfigLeakIsSuppressedAndOneOfOursIsReported) {
#ifndef OS_TEST_LEAK_CHECK
  GTEST_SKIP() << "needs the leak sanitizer";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckAfterLeak(true), ::testing::ExitedWithCode(0), "") << "fontconfig's own leak is reported";
  EXPECT_EXIT(CheckAfterLeak(false), ::testing::ExitedWithCode(1), "") << "a leak of ours is suppressed";
#endif
}

}  // namespace
