// Loading a settings file of 500 sections of 20 keys (UTF-8 bytes in memory) and reading every
// value once, beside GLib's key file doing the same.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <string>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "zcl/base/ZCL.FileFormats.INI.h"

namespace {

// Both benchmarks parse the same generated text into a fresh object, look up all 10,000 values by
// section and key name, add up their lengths and free the object, all inside the timed loop. The
// text itself is built before timing starts. Building the lookup names is part of the measured
// work on both sides.
constexpr int Sections = 500, Keys = 20;

// Built on the first call and shared afterwards. A line reads, for example, "Key3=Value of key 3
// in section 7".
const std::string& Text() {
  static const std::string text = [] {
    std::string t;
    for (int s = 0; s < Sections; ++s) {
      t += "[Section" + std::to_string(s) + "]\n";
      for (int k = 0; k < Keys; ++k)
        t += "Key" + std::to_string(k) + "=Value of key " + std::to_string(k) + " in section " + std::to_string(s) + "\n";
    }
    return t;
  }();
  return text;
}

void BM_IniLoadAndRead_Zcl(benchmark::State& State) {
  const std::string& text = Text();
  for (auto _ : State) {
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
    // Writing leaves the position at the end of the stream, so loading needs it back at the start.
    stream.SetPosition(0);
    TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
    ini->LoadFromStream(&stream);
    size_t total = 0;
    for (int s = 0; s < Sections; ++s) {
      const String section = u"Section" + IntToStr(s);
      for (int k = 0; k < Keys; ++k) total += ini->ReadString(section, u"Key" + IntToStr(k), String()).size();
    }
    benchmark::DoNotOptimize(total);
    Free(ini);
  }
}
BENCHMARK(BM_IniLoadAndRead_Zcl)->Unit(benchmark::kMillisecond);

void BM_IniLoadAndRead_GKeyFile(benchmark::State& State) {
  const std::string& text = Text();
  for (auto _ : State) {
    GKeyFile* file = g_key_file_new();
    if (!g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
      State.SkipWithError("GKeyFile failed");
    size_t total = 0;
    for (int s = 0; s < Sections; ++s) {
      const std::string section = "Section" + std::to_string(s);
      for (int k = 0; k < Keys; ++k) {
        gchar* value = g_key_file_get_string(file, section.c_str(), ("Key" + std::to_string(k)).c_str(), nullptr);
        // GLib returns null for a value it cannot find, which counts as length 0 here; g_free
        // accepts null as well.
        total += value ? std::char_traits<char>::length(value) : 0;
        g_free(value);
      }
    }
    benchmark::DoNotOptimize(total);
    g_key_file_free(file);
  }
}
BENCHMARK(BM_IniLoadAndRead_GKeyFile)->Unit(benchmark::kMillisecond);
ZEPHSE_BENCH_RATIO("BM_IniLoadAndRead_Zcl", "BM_IniLoadAndRead_GKeyFile", 1.0);

}  // namespace

int main(int argc, char** argv) {
  // The units are set up before any benchmark runs, and the result is kept in a variable so that
  // they can be finalized before the program returns it.
  InitializeUnits(RtlUnits());
  const int result = RunBenchmarksWithRatios(argc, argv);
  FinalizeUnits();
  return result;
}
