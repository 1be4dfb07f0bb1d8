// A visualization-style skin script: each frame (60 a second) it reads 1,000 spectrum values
// from the host, keeps falling peaks and sums a level. The same loop runs in Lua 5.4 for
// comparison; the time of one frame is what matters against the 16.7 ms a frame has.
#include <benchmark/benchmark.h>

#include <cmath>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "zse/script/ZSE.Script.Skin.h"
#include "zse/script/ZSE.Script.Units.h"
#include "support/BenchRatio.h"

namespace {

// Runs one peak-meter loop in two script engines, each calling back into this function once per
// value. It depends only on its two arguments and stays within 0 to 1, so both engines see the
// same input for the same frame. Each benchmark compiles its script and registers the callback
// before the timed loop, then passes the frame number from one call to the next, and main brings
// the units up before either runs.
double SpectrumValue(Integer Index, Integer Frame) { return 0.5 + 0.5 * std::sin(Index * 0.01 + Frame * 0.1); }

// The peaks are global, so they last from frame to frame: a peak of 0.8 falls to 0.76, then 0.722,
// until a larger value replaces it. Frame is a var parameter, which the script itself advances.
const char16_t* const kScript =
    u"var peaks: array[1000] of Double; level: Double;\n"
    u"procedure Execute(var Frame: Integer);\n"
    u"var i: Integer; v: Double;\n"
    u"begin\n"
    u"  level := 0;\n"
    u"  for i := 0 to 999 do\n"
    u"  begin\n"
    u"    v := Spectrum(i, Frame);\n"
    u"    if v > peaks[i] then peaks[i] := v else peaks[i] := peaks[i] * 0.95;\n"
    u"    level := level + peaks[i];\n"
    u"  end;\n"
    u"  level := level / 1000;\n"
    u"  Frame := Frame + 1;\n"
    u"end;";

// Lua needs the peaks filled with zeros first, since comparing a number with nil is an error.
// Numbers are passed by value, so the next frame is returned.
const char* const kLua =
    "peaks = {} for i = 0, 999 do peaks[i] = 0 end\n"
    "function execute(frame)\n"
    "  level = 0\n"
    "  for i = 0, 999 do\n"
    "    local v = spectrum(i, frame)\n"
    "    if v > peaks[i] then peaks[i] = v else peaks[i] = peaks[i] * 0.95 end\n"
    "    level = level + peaks[i]\n"
    "  end\n"
    "  level = level / 1000\n"
    "  return frame + 1\n"
    "end\n";

void BM_SkinScriptFrame(benchmark::State& State) {
  // As the visualization handler does: a parent program of its own holds what it offers.
  TzsScript host(nullptr);
  host.SetParent(GlobalScriptProgram());
  TZSEScript script(nullptr);
  // Names are looked up along the parents: script, host, then the global program. The host is
  // declared first and so outlives the script that points to it.
  script.GetProgram()->SetParent(&host);
  // Must be added before Compile, which has to know the name Spectrum. Parameters 0 and 1 are i
  // and frame of the declared signature.
  host.AddMethod(u"function Spectrum(i, frame: Integer): Double", [](TObject*, TzsMethodHelper* c) {
    return Variant(SpectrumValue(c->GetVParam(0).AsInteger(), c->GetVParam(1).AsInteger()));
  });
  script.SetText(kScript);
  try {
    script.Compile();
  } catch (const Exception& e) {
    State.SkipWithError(e.what());
    return;
  }
  Integer frame = 0;
  // No increment stands here, because the script adds 1 to its own parameter.
  for (auto _ : State) script.Execute(frame);
  State.SetItemsProcessed(State.iterations() * 1000);
}
BENCHMARK(BM_SkinScriptFrame);

// Takes its arguments from stack slots 1 and 2; the returned 1 tells Lua how many results were
// pushed.
int LuaSpectrum(lua_State* L) {
  lua_pushnumber(L,
                 SpectrumValue(static_cast<Integer>(lua_tointeger(L, 1)), static_cast<Integer>(lua_tointeger(L, 2))));
  return 1;
}

void BM_LuaFrame(benchmark::State& State) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "spectrum", LuaSpectrum);
  // Running the chunk once creates the peaks and defines execute; it does not process a frame.
  if (luaL_dostring(L, kLua) != 0) {
    State.SkipWithError("the Lua script does not load");
    lua_close(L);
    return;
  }
  lua_Integer frame = 0;
  for (auto _ : State) {
    // The call consumes the function and its argument and leaves one result. Popping that after
    // reading keeps the stack from growing with each frame.
    lua_getglobal(L, "execute");
    lua_pushinteger(L, frame);
    lua_call(L, 1, 1);
    frame = lua_tointeger(L, -1);
    lua_pop(L, 1);
  }
  State.SetItemsProcessed(State.iterations() * 1000);
  lua_close(L);
}
BENCHMARK(BM_LuaFrame);

// Asks for about two thirds of Lua's speed.
ZEPHSE_BENCH_RATIO("BM_SkinScriptFrame", "BM_LuaFrame", 0.67);

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZseScriptUnits());
  benchmark::Initialize(&argc, argv);
  RunSpecifiedBenchmarksWithRatios();
  benchmark::Shutdown();
  FinalizeUnits();
  return 0;
}
