#pragma once
// Message sounds from the desktop's sound theme, played by the distribution's event-sound
// library, which is opened at run time: without it (or without a sound server) nothing is heard
// and nothing fails. Only the program and the tests include this header.

#include <string>

#include "os/OS.Dialogs.h"

// A sink for InstallMessageBeepSink that plays the theme's sound of each beep; empty when the
// library (Library: its file name, empty for the usual one) cannot be opened.
TMessageBeepSink CreateSoundThemeSink(const std::string& Library = std::string());
// The same sink, with the library opened at the first beep rather than by the start; where it cannot
// be opened, beeps ring the terminal bell as they do without a sink.
TMessageBeepSink CreateSoundThemeSinkAtFirstBeep(const std::string& Library = std::string());

namespace detail {
// The sound theme's event name of a MessageBeep type ("dialog-error", ..., "bell").
const char* SoundThemeEvent(UINT Type);
}  // namespace detail
