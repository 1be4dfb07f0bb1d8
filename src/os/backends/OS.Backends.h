#pragma once
// The program's choice of display backend. Only the program calls this; libraries never pick a
// backend, and tests install the one they need themselves.

#include "rtl/RTL.Types.h"

enum class TDisplayBackendKind { None, Headless, Sdl };

// What the environment asks for. ZEPHSE_BACKEND=headless or =sdl choose; otherwise the desktop
// backend when a display is named (DISPLAY or WAYLAND_DISPLAY), none when not. An unknown
// ZEPHSE_BACKEND value chooses none and explains itself in Error.
TDisplayBackendKind ChooseDisplayBackend(const char* BackendVariable, bool HaveDisplay, String& Error);

// The folder in which X is asked (XCOMPOSECACHE) to keep the compose table it otherwise parses
// from the locale's compose file as the display opens, at every start: a quarter of a start's
// instructions, where a later start maps the table kept. Empty where X would not use one or
// already keeps one: a process of root or with set ids (X keeps it only for the user who runs
// the program), one without HOME, a folder the user named in CacheVariable, or the
// ~/.compose-cache folder X looks for by itself. Otherwise ProgramName's folder in CacheFolder.
String ComposeTableCacheFolder(const char* CacheVariable, const char* Home, bool RealUser, bool HomeCacheExists,
                               const String& CacheFolder, const String& ProgramName);

// Installs the chosen backend (UI thread, after the OS units are initialized) and returns it;
// None with a message for the user in Error when there is no display to show windows on. The
// headless backend runs on the system clock here. The desktop backend's display is opened on
// another thread and the backend installed where the program first needs it (StartDisplayBackend):
// a display that cannot be opened ends the start there (see SetDisplayErrorHandlers).
TDisplayBackendKind InstallDisplayBackendForProgram(String& Error);

// The program's answers to trouble with the desktop's display (the desktop backend has them; the
// headless one never calls them). Refused gets a request the display refused as one line of text
// and the program goes on; Lost runs when the connection to the display breaks, and the process
// ends as soon as it returns: it saves what must not be lost and shows nothing. Unavailable gets
// the message for the user when the display cannot be opened at the start (without a handler it
// goes to standard error); the process ends with status 1 as soon as it returns.
void SetDisplayErrorHandlers(void (*Refused)(const String& Text), void (*Lost)(),
                             void (*Unavailable)(const String& Text) = nullptr);
