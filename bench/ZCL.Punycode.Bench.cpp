// Internationalised domain names to ASCII and back, beside libidn2, and the Cyrillic
// transliteration. libidn2's idn2_to_ascii_8z also checks each label against IDNA2008's rules,
// work ours does not do; the encoding row therefore sets ours against libidn2's own punycode
// encoder applied label by label as ours does (its exported compatibility symbol), and times the
// checking conversion beside it without a ratio.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <idn2.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

// libidn2's RFC 3492 encoder: (input length, code points, in: room / out: length, output).
using TIdn2PunycodeEncode = int (*)(size_t, const uint32_t*, size_t*, char*);

TIdn2PunycodeEncode Idn2PunycodeEncode() {
  static const auto encode =
      reinterpret_cast<TIdn2PunycodeEncode>(dlvsym(RTLD_DEFAULT, "_idn2_punycode_encode", "IDN2_0.0.0"));
  return encode;
}

// The same input and steps as ours: split at dots, labels beyond ASCII encoded with "xn--".
void BM_PunycodeEncodeDomain_Idn2Punycode(benchmark::State& State) {
  const TIdn2PunycodeEncode encode = Idn2PunycodeEncode();
  if (!encode) {
    State.SkipWithError("libidn2 has no _idn2_punycode_encode");
    return;
  }
  std::vector<uint32_t> points;
  std::string out;
  char buffer[256];
  for (auto _ : State) {
    out.clear();
    const size_t n = KDomain.size();
    for (size_t i = 0;; ++i) {
      points.clear();
      bool ascii = true;
      for (; i < n && KDomain[i] != u'.'; ++i) {
        points.push_back(KDomain[i]);
        ascii = ascii && KDomain[i] < 0x80;
      }
      if (ascii) {
        for (uint32_t c : points) out += char(c);
      } else {
        size_t length = sizeof buffer;
        if (encode(points.size(), points.data(), &length, buffer) != 0) State.SkipWithError("punycode failed");
        out.append("xn--").append(buffer, length);
      }
      if (i >= n) break;
      out += '.';
    }
    benchmark::DoNotOptimize(out.data());
  }
  if (out != TZCLPunycode::EncodeDomain(KDomain)) State.SkipWithError("not the same encoding as ours");
}
BENCHMARK(BM_PunycodeEncodeDomain_Idn2Punycode);
ZEPHSE_BENCH_RATIO("BM_PunycodeEncodeDomain", "BM_PunycodeEncodeDomain_Idn2Punycode", 1.0);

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
