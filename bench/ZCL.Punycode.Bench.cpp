// Internationalised domain names to ASCII and back, beside libidn2 (which also checks the labels
// against IDNA2008's rules, work ours does not do), and the Cyrillic transliteration.
#include <benchmark/benchmark.h>
#include <idn2.h>

#include <cstdlib>

#include "support/BenchRatio.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
const String KDomain = u"www.\u043F\u043E\u0447\u0435\u043C\u0443\u0436\u0435\u043E\u043D\u0438.b\u00FCcher.example";
const String KRussian = u"Съешь же ещё этих мягких французских булок, да выпей чаю";

void BM_PunycodeEncodeDomain(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(TZCLPunycode::EncodeDomain(KDomain));
}
BENCHMARK(BM_PunycodeEncodeDomain);

void BM_PunycodeDecodeDomain(benchmark::State& State) {
  const AnsiString ascii = TZCLPunycode::EncodeDomain(KDomain);
  for (auto _ : State) benchmark::DoNotOptimize(TZCLPunycode::DecodeDomain(ascii));
}
BENCHMARK(BM_PunycodeDecodeDomain);

void BM_PunycodeEncodeDomain_Idn2(benchmark::State& State) {
  const std::string utf8 = StringToUTF8(KDomain);
  for (auto _ : State) {
    char* out = nullptr;
    if (idn2_to_ascii_8z(utf8.c_str(), &out, IDN2_NONTRANSITIONAL) != IDN2_OK) State.SkipWithError("idn2 failed");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
}
BENCHMARK(BM_PunycodeEncodeDomain_Idn2);
ZEPHSE_BENCH_RATIO("BM_PunycodeEncodeDomain", "BM_PunycodeEncodeDomain_Idn2", 1.0);

void BM_PunycodeDecodeDomain_Idn2(benchmark::State& State) {
  const AnsiString ascii = TZCLPunycode::EncodeDomain(KDomain);
  for (auto _ : State) {
    char* out = nullptr;
    if (idn2_to_unicode_8z8z(ascii.c_str(), &out, 0) != IDN2_OK) State.SkipWithError("idn2 failed");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
}
BENCHMARK(BM_PunycodeDecodeDomain_Idn2);
ZEPHSE_BENCH_RATIO("BM_PunycodeDecodeDomain", "BM_PunycodeDecodeDomain_Idn2", 1.0);

void BM_TranslitEncode(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(TZCLTranslit::Encode(KRussian));
}
BENCHMARK(BM_TranslitEncode);

void BM_TranslitDecode(benchmark::State& State) {
  const String latin = TZCLTranslit::Encode(KRussian);
  for (auto _ : State) benchmark::DoNotOptimize(TZCLTranslit::Decode(latin));
}
BENCHMARK(BM_TranslitDecode);
}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
