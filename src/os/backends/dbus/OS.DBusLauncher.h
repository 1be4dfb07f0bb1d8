#pragma once
// The program's task-bar entry through the launcher-entry signal of the session bus
// (com.canonical.Unity.LauncherEntry "Update"), which docks and task managers read for the
// program's desktop entry. Only the program and the tests include this header.

#include <memory>
#include <string>

#include "os/OS.Taskbar.h"

// A host on the bus at Address (empty: the session bus) for the desktop entry named by AppUri;
// null when the bus cannot be reached.
std::unique_ptr<TTaskbarHost> CreateDBusLauncherHost(const std::string& Address = std::string(),
                                                     const std::string& AppUri = "application://zephse.desktop");
