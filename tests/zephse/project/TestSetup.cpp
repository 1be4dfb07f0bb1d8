/*
 * Prepares the process for the project tests: it initializes the unit lists one after another,
 * from the runtime library up to the skin controls, puts in the headless backend on the way and
 * registers the project formats last. The calls run in sequence, with the general layers before
 * the skin engine and the engine before its scripts, formats, providers and controls.
 */
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "skinplayer/controls/ZSE.Controls.Units.h"
#include "skinplayer/providers/ZSE.Providers.Units.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"
#include "zcl/ui/ZCL.UI.Units.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"
#include "zeph/core/ZEPH.Core.Units.h"
#include "zeph/media/ZEPH.Media.Units.h"
#include "zeph/playlists/ZEPH.Playlists.Units.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zse/engine/ZSE.Engine.Units.h"
#include "zse/formats/ZSE.Formats.Legacy.Units.h"
#include "zse/formats/ZSE.Formats.Units.h"
#include "zse/script/ZSE.Script.Units.h"

void ZephseTestSetup() {
  InitializeUnits(RtlUnits());
  InitializeUnits(OsUnits());
  // Goes between the OS and the VCL units, so that everything initialized from here on already
  // finds the headless backend installed.
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(VclUnits());
  InitializeUnits(ZclBaseUnits());
  InitializeUnits(ZclGraphicsUnits());
  InitializeUnits(ZclUiUnits());
  InitializeUnits(ZclControlsUnits());
  InitializeUnits(ZseEngineUnits());
  InitializeUnits(ZseScriptUnits());
  InitializeUnits(ZseFormatsUnits());
  InitializeUnits(ZseFormatsLegacyUnits());
  InitializeUnits(ZephCoreUnits());
  InitializeUnits(ZephMediaUnits());
  InitializeUnits(ZephPlaylistsUnits());
  InitializeUnits(ZseProvidersUnits());
  InitializeUnits(ZseControlsUnits());
  // As the editor's main window does when it is created.
  TZEPHSEHelper::RegisterProjectFormats();
}
