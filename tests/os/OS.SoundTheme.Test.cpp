// Message sounds through the desktop's sound theme.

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

TEST(SoundTheme, ThePlayingSinkIsQuietWithoutASoundServer) {
  TMessageBeepSink sink = CreateSoundThemeSink();
  if (!sink) GTEST_SKIP() << "the sound-theme library is not installed";
  // No sound server here: the library refuses, and nothing fails.
  for (UINT type : {MB_SOUNDHAND, MB_SIMPLEBEEP}) sink(type);
}

}  // namespace
