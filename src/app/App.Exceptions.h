#pragma once
// The program's answer to an exception that nothing below caught: a window procedure, a timer (the
// animations' and the mouse tracking's included), a messaging handler or a queued call. The
// exception is written to the log under "App" and shown, its message led by the module that raised
// it ("<module>: "); the loop goes on.

#include "rtl/RTL.Types.h"
#include "rtl/RTL.Forward.h"

// Application->OnException of the program.
void HandleProgramException(TObject* Sender, Exception* E);
// Whether E is one to pass over: shown as a plain message with no report. An exception that says
// the system ran out of a resource is, and makes every later one so too; so is one whose message
// names a module of the system's sound, desktop or C library.
bool IsPassOverException(const Exception& E);

// Unit hooks: the handler goes in at the start and out at the end.
void ProgramExceptionsInitialize();
void ProgramExceptionsFinalize();
