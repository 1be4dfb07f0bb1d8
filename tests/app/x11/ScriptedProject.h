#pragma once
// The editor's test project with an OnLoaded script on its main form, written for the display
// tests that start the editor on it.

#include "rtl/RTL.Types.h"

// Writes the project to FileName; its main form colours its background $1E90FF once it has
// loaded. False when the script could not be set or the project not saved.
bool WriteScriptedProject(const String& FileName);
