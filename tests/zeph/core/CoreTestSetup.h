#pragma once
// The start of the test programs over the player core: the headless backend, then the core as
// the editor starts it, from a program folder of its own.

#include "os/OS.Files.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.Units.h"

inline void StartTestCore() {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZephCoreUnits());
  const String program = UTF8ToString(TempDir()) + u"/program/";
  ForceDirectories(program);
  detail::CoreSetProgramFolder(program);
  CoreSetFolderCreationMask(ZEPH_FOLDERS_EDITOR);
  CoreInitialize();
}
