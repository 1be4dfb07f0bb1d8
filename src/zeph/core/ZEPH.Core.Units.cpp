/*
 * Lists the units of the player core with their start and end steps, so that the program can bring
 * them up and down as one table. The library's control units come first through UsesUnits, as the
 * core's units build on them.
 */
#include "zeph/core/ZEPH.Core.Units.h"

#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"
#include "zeph/core/ZEPH.Core.Actions.h"
#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zeph/core/ZEPH.Core.Hotkeys.h"
#include "zeph/core/ZEPH.Core.Images.h"
#include "zeph/core/ZEPH.Core.Objects.h"
#include "zeph/pluginui/ZEPH.Core.Services.GUI.Controls.h"
#include "zeph/core/ZEPH.Core.Services.h"
#include "zeph/pluginui/ZEPH.Core.UI.Forms.h"
#include "zeph/pluginui/ZEPH.Core.UI.Menus.h"
#include "zeph/pluginui/ZEPH.Core.UI.TreeList.h"
#include "zeph/plugins/ZEPH.Plugins.Old.h"
#include "zeph/plugins/ZEPH.Plugins.h"
#include "zeph/sound/ZSO.DataAdapter.h"
#include "zeph/sound/ZSO.Resampler.SoXR.h"

namespace {
// Each own entry is a name, an initializer and a finalizer, and null means that the unit has
// nothing to do in that phase. ZEPH.Core.Services, for instance, only stores its factory at start.
// A new unit belongs after those it depends on.
const TUnit GZephCoreUnits[] = {
    UsesUnits(ZclControlsUnits),
    {"ZEPH.Core.Config", nullptr,
     [] {
       // The core goes before the configuration, because its services still reach the
       // configuration file through CoreConfigGetIniFile.
       CoreFinalize();
       detail::CoreConfigFinalize();
     }},
    {"ZEPH.Core.Objects", RegisterCoreObjectFactories, nullptr},
    {"ZEPH.Core.Adapters", AdaptersInitialize, AdaptersFinalize},
    {"ZEPH.Core.Services", ServicesInitialize, nullptr},
    {"ZEPH.Core.Images", RegisterImageFactories, nullptr},
    {"ZEPH.Core.Hotkeys", HotkeysInitialize, nullptr},
    {"ZEPH.Core.Actions", ActionsInitialize, ActionsFinalize},
    {"ZEPH.Core.DialogsData", DialogsDataInitialize, nullptr},
    {"ZEPH.Core.Background", BackgroundInitialize, BackgroundFinalize},
    {"ZEPH.Core.UI.TreeList", TreeListAdaptersInitialize, TreeListAdaptersFinalize},
    {"ZEPH.Core.UI.Forms", RegisterPluginFormClasses, nullptr},
    {"ZEPH.Core.Services.GUI.Controls", GUIControlsInitialize, GUIControlsFinalize},
    {"ZEPH.Core.UI.Menus", UIMenusInitialize, UIMenusFinalize},
    {"ZEPH.Plugins", nullptr, FreePluginManager},
    {"ZEPH.Plugins.Old", nullptr, TZEPHOldCoreUnit::Unregister},
    {"ZSO.DataAdapter", TZSODataAdapterUnit::Initialize, TZSODataAdapterUnit::Finalize},
    {"ZSO.Resampler.SoXR", TZSOResamplerUnit::Initialize, nullptr},
};
}  // namespace

TUnitList ZephCoreUnits() { return GZephCoreUnits; }
