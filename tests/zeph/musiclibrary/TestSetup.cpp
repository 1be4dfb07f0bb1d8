#include "os/OS.Files.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/TestSupport.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.Units.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Units.h"

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZephCoreUnits());
  // The core runs as the editor starts it, from a program folder of its own.
  const String program = UTF8ToString(TempDir()) + u"/program/";
  ForceDirectories(program);
  detail::CoreSetProgramFolder(program);
  CoreSetFolderCreationMask(ZEPH_FOLDERS_EDITOR);
  CoreInitialize();
  InitializeUnits(ZephMusicLibraryUnits());
}
