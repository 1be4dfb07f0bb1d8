/*
 * Starts the test core, then initializes the music library's units.
 */
#include "rtl/RTL.Units.h"
#include "zeph/core/CoreTestSetup.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Units.h"

void ZephseTestSetup() {
  StartTestCore();
  InitializeUnits(ZephMusicLibraryUnits());
}
