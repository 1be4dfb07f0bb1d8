/*
 * Lists the script engine's start-up and shutdown routines in one static table, with the base
 * engine's units placed ahead through UsesUnits; a null entry marks a unit that has no routine for
 * that phase, and ZseScriptUnits hands the table out.
 */
#include "zse/script/ZSE.Script.Units.h"

#include "zse/engine/ZSE.Engine.Units.h"
#include "zse/script/ZSE.Script.Compiler.h"
#include "zse/script/ZSE.Script.EngineHost.h"
#include "zse/script/ZSE.Script.Host.h"
#include "zse/script/ZSE.Script.Program.h"
#include "zse/script/ZSE.Script.Skin.h"

namespace {
const TUnit GZseScriptUnits[] = {
    UsesUnits(ZseEngineUnits),
    {"ZSE.Script.Units", nullptr, nullptr},
    {"ZSE.Script.Compiler", nullptr, TzsGramma::Finalize},
    {"ZSE.Script.Program", ZsRuntimeInitialize, ZsRuntimeFinalize},
    {"ZSE.Script.Host", RegisterScriptHostModule, nullptr},
    {"ZSE.Script.Skin", ScriptSkinInitialize, ScriptSkinFinalize},
    {"ZSE.Script.EngineHost", ScriptEngineHostInitialize, ScriptEngineHostFinalize},
};
}  // namespace

TUnitList ZseScriptUnits() { return GZseScriptUnits; }
