// Run-time library benchmarks: UTF-8 <-> UTF-16 conversion against ICU's own converters.
#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <string>

#include "rtl/RTL.Types.h"
#include "support/BenchRatio.h"

namespace {
// Converts about 1 MiB of text between UTF-8 and UTF-16 with the library's functions, and does the
// UTF-8 to UTF-16 direction with ICU as well. Both decoders get the same sample and produce a new
// string per iteration, so their ratio includes allocation.
std::string SampleUtf8() {
  // The phrase mixes sequences of one to four bytes, so the converters cannot stay on an ASCII
  // path.
  std::string s;
  while (s.size() < (1 << 20)) s += "Skin \xC3\xA9l\xC3\xA9ment \xE2\x82\xAC 42 \xF0\x9F\x8E\xB5 playlist; ";
  return s;
}
}  // namespace

static void BM_UTF8ToString(benchmark::State& state) {
  std::string text = SampleUtf8();
  for (auto _ : state) benchmark::DoNotOptimize(UTF8ToString(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_UTF8ToString);

static void BM_IcuStrFromUTF8(benchmark::State& state) {
  std::string text = SampleUtf8();
  for (auto _ : state) {
    // A fresh string per conversion, as UTF8ToString returns one: at most one unit per byte.
    std::u16string out(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Malformed input would become U+FFFD instead of stopping the conversion.
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &length, text.data(),
                         int32_t(text.size()), 0xFFFD, nullptr, &status);
    // Cuts the worst-case buffer to the units written; multi-byte sequences yield fewer units than
    // bytes.
    out.resize(size_t(length));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_IcuStrFromUTF8);

static void BM_StringToUTF8(benchmark::State& state) {
  String text = UTF8ToString(SampleUtf8());
  for (auto _ : state) benchmark::DoNotOptimize(StringToUTF8(text));
  // size() counts UTF-16 units here, hence two bytes each.
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_StringToUTF8);

ZEPHSE_BENCH_RATIO("BM_UTF8ToString", "BM_IcuStrFromUTF8", 0.0);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
