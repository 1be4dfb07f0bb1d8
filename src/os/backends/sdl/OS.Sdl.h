#pragma once
// The SDL2 display backend: real top-level windows on the desktop's display (X11 or Wayland
// through SDL), desktop input, monitors, clipboard and file drops. Only the program (through
// the backend choice of os/backends/OS.Backends.h) and the display tests include this header.

#include <vector>

#include "os/OS.Monitors.h"
#include "rtl/RTL.Types.h"

// Starts SDL's video subsystem and installs the backend (UI thread, after the OS units are
// initialized). False, with SDL's reason in Error, when no display can be opened; nothing is
// installed then.
bool InstallSdlBackend(String* Error = nullptr);

// The same in two steps, for a display opened on another thread while the program starts:
// OpenSdlDisplay starts SDL's video subsystem (any one thread, before anything else of SDL's
// runs; false with SDL's reason, nothing opened); SdlMonitors then lists the display's monitors
// (that thread); InstallOpenedSdlBackend, on the UI thread once OpenSdlDisplay returned true,
// installs the backend.
bool OpenSdlDisplay(String* Error = nullptr);
std::vector<TMonitorDesc> SdlMonitors();
void InstallOpenedSdlBackend();
// Frees what SDL keeps for the calling thread (its error text): a thread of ours that called SDL
// calls it before it ends.
void ReleaseSdlThreadData();

// The program's answers to trouble with the display, set before or after the install. Refused
// gets a request the display refused (typically one for a window that went away meanwhile) as
// one line of text; nothing is lost and the program goes on (without a handler the line goes to
// standard error). Lost runs when the connection to the display breaks: the process ends as soon
// as it returns, so it saves what must not be lost and shows nothing.
void SetSdlDisplayErrorHandlers(void (*Refused)(const String& Text), void (*Lost)());
