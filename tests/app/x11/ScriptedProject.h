#pragma once
// The editor's test project with an OnLoaded script on its main form, written for the display
// tests that start the editor on it.

#include <functional>

#include "rtl/RTL.Types.h"

class TZSEMainScene;

// Writes the editor's test project to FileName, opened with its main form in a main scene (as the
// editor's preview loads it), lets Edit change it and saves it when Edit answers true. False when
// Edit answered false or the save failed.
bool WriteEditedTestProject(const String& FileName, const std::function<bool(TZSEMainScene* Scene)>& Edit);

// Writes the project to FileName; its main form colours its background $1E90FF once it has
// loaded. False when the script could not be set or the project not saved.
bool WriteScriptedProject(const String& FileName);
