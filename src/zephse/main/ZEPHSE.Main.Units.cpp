#include "zephse/main/ZEPHSE.Main.Units.h"

#include "datalibrary/ZDL.Units.h"
#include "skinplayer/controls/ZSE.Controls.Units.h"
#include "skinplayer/providers/ZSE.Providers.Units.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"
#include "zcl/ui/ZCL.UI.Units.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"
#include "zeph/core/ZEPH.Core.Units.h"
#include "zeph/media/ZEPH.Media.Units.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Units.h"
#include "zeph/playlists/ZEPH.Playlists.Units.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Units.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/preview/ZEPHSE.Preview.Units.h"
#include "zse/engine/ZSE.Engine.Units.h"
#include "zse/formats/ZSE.Formats.Units.h"
#include "zse/script/ZSE.Script.Units.h"

namespace {
const TUnit GZephseMainUnits[] = {
    {"ZEPHSE.Main", nullptr, nullptr},
    {"ZEPHSE.MainForm", detail::MainFormInit, detail::MainFormFin},
};
}  // namespace

TUnitList ZephseMainUnits() { return GZephseMainUnits; }

void InitializeEditorUnits() {
  InitializeUnits(ZclGraphicsUnits());
  InitializeUnits(ZclUiUnits());
  InitializeUnits(ZclControlsUnits());
  InitializeUnits(ZseEngineUnits());
  InitializeUnits(ZseScriptUnits());
  InitializeUnits(ZseFormatsUnits());
  InitializeUnits(ZephCoreUnits());
  InitializeUnits(ZephMediaUnits());
  InitializeUnits(ZephPlaylistsUnits());
  InitializeUnits(MusicLibraryDataLibraryUnits());
  InitializeUnits(ZephMusicLibraryUnits());
  InitializeUnits(ZseProvidersUnits());
  InitializeUnits(ZseControlsUnits());
  ZEPHSEDesignDesktopInitialization();
  InitializeUnits(ZephseDialogsUnits());
  InitializeUnits(ZephsePreviewUnits());
  InitializeUnits(ZephseMainUnits());
}
