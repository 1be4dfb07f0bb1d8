// Message sounds through the desktop's sound theme.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "os/backends/OS.SoundTheme.h"

namespace {

TEST(SoundTheme, EachBeepHasItsThemeSoundAndAMissingLibraryGivesNoSink) {
  const std::pair<UINT, std::string> cases[] = {
      {MB_SOUNDHAND, "dialog-error"},         {MB_SOUNDQUESTION, "dialog-question"},
      {MB_SOUNDEXCLAMATION, "dialog-warning"}, {MB_SOUNDASTERISK, "dialog-information"},
      {MB_SIMPLEBEEP, "bell"},                 {0, "bell"},
  };
  for (const auto& [type, event] : cases) EXPECT_EQ(detail::SoundThemeEvent(type), event) << type;
  EXPECT_FALSE(CreateSoundThemeSink("libzephse-no-such-library.so.0"));
}

// The program installs this sink at start: the library is left to the first beep, and a missing
// one still gives a sink that beeps without failing.
TEST(SoundTheme, TheProgramsSinkOpensTheLibraryAtItsFirstBeep) {
  const char* library = "libcanberra.so.0";
  TMessageBeepSink missing = CreateSoundThemeSinkAtFirstBeep("libzephse-no-such-library.so.0");
  ASSERT_TRUE(missing);
  missing(MB_SOUNDHAND);
  if (dlopen(library, RTLD_NOW | RTLD_NOLOAD)) GTEST_SKIP() << "an earlier test loaded the library";
  TMessageBeepSink sink = CreateSoundThemeSinkAtFirstBeep();
  ASSERT_TRUE(sink);
  EXPECT_EQ(dlopen(library, RTLD_NOW | RTLD_NOLOAD), nullptr) << "opened before the first beep";
  sink(MB_SIMPLEBEEP);
  void* loaded = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (!loaded) GTEST_SKIP() << "the sound-theme library is not installed";
  dlclose(loaded);
}

TEST(SoundTheme, ThePlayingSinkIsQuietWithoutASoundServer) {
  TMessageBeepSink sink = CreateSoundThemeSink();
  if (!sink) GTEST_SKIP() << "the sound-theme library is not installed";
  // No sound server here: the library refuses, and nothing fails.
  for (UINT type : {MB_SOUNDHAND, MB_SIMPLEBEEP}) sink(type);
}

}  // namespace
