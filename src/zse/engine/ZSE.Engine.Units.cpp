/*
 * Supplies the table of start-up and shutdown hooks for the skin engine's units, with the units of
 * the controls library pulled in ahead of them. An entry joins a unit name to the hook that sets
 * it up and the hook that tears it down, and null marks a phase with no work. The helper functions
 * serve the units that need two calls in a fixed sequence for one phase.
 */
#include "zse/engine/ZSE.Engine.Units.h"

#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"
#include "zse/engine/ZSE.Animations.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Expressions.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Layout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Schema.Adapters.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Menus.h"
#include "zse/engine/ZSE.Forms.Utils.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/engine/ZSE.Types.h"
#include "zse/engine/ZSE.Visualizer.h"

namespace {
void ExpressionsInitialization() {
  TZSEExpressionGlobalVariables::Initialize();
  TZSEBindingLinkExpressionFactory::Initialize();
}

// Reverses the set-up order: destroying the link factory takes it out of the listener list, which
// the second call then frees.
void ExpressionsFinalization() {
  TZSEBindingLinkExpressionFactory::Finalize();
  TZSEExpressionGlobalVariables::Finalize();
}

// Covers more than the start-up hook of ZSE.Forms, which runs only
// TZSEKeyboardSnapHelper::Initialize.
void FormsFinalization() {
  TZSEKeyboardSnapHelper::Finalize();
  TZSEGlobalStateController::Finalize();
}

const TUnit GZseEngineUnits[] = {
    UsesUnits(ZclControlsUnits),
    {"ZSE.Engine.Units", nullptr, nullptr},
    {"ZSE.Types", nullptr, ZSETypesFinalize},
    {"ZSE.Expressions", ExpressionsInitialization, ExpressionsFinalization},
    {"ZSE.RenderBuffer", nullptr, TZSERenderBuffer::Finalize},
    {"ZSE.Skins", SkinsInitialize, SkinsFinalize},
    {"ZSE.Schema", SchemaInitialize, SchemaFinalize},
    {"ZSE.Schema.Adapters", SchemaAdaptersInitialize, SchemaAdaptersFinalize},
    {"ZSE.Bindings", BindingsInitialization, BindingsFinalization},
    {"ZSE.Resources", ZSEResourcesInitialize, ZSEResourcesFinalize},
    {"ZSE.Layout", ZSELayoutInitialize, ZSELayoutFinalize},
    {"ZSE.Scene", ZSESceneInitialize, ZSESceneFinalize},
    {"ZSE.Skins.Theme", RegisterSkinThemeClasses, nullptr},
    {"ZSE.Visualizer", nullptr, ZSEVisualizerFinalize},
    {"ZSE.Animations", ZSEAnimationsInitialize, nullptr},
    {"ZSE.Layout.Containers", ZSELayoutContainersInitialize, ZSELayoutContainersFinalize},
    {"ZSE.Manager", nullptr, ZSEManagerFinalize},
    {"ZSE.Menus", RegisterSkinMenuClasses, FinalizeSkinMenus},
    {"ZSE.Forms.Utils", nullptr, FinalizeFormUtils},
    {"ZSE.Forms", TZSEKeyboardSnapHelper::Initialize, FormsFinalization},
};
}  // namespace

// The table has static storage, so it outlives every use of the returned list.
TUnitList ZseEngineUnits() { return GZseEngineUnits; }
