// Stream and encoding benchmarks: memory-stream writes, and UTF-8 -> UTF-16 through TEncoding
// beside ICU's own u_strFromUTF8 on the same text.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <string>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Streams.h"
#include "support/BenchRatio.h"

namespace {
// Times writes into a growing memory stream, then decoding of byte arrays to UTF-16 through
// TEncoding. The UTF-8 decoder is compared with ICU on identical bytes, while the code-page
// decoder and the stream writes are reported alone. Samples and encoding objects are obtained
// before the loops, so only writing or conversion is timed.
TBytes SampleUtf8() {
  std::string s;
  while (s.size() < (1 << 20)) s += "Skin \xC3\xA9l\xC3\xA9ment \xE2\x82\xAC 42 \xF0\x9F\x8E\xB5 playlist; ";
  return TBytes(s.begin(), s.end());
}

// Characters above ASCII are single bytes here, and a lone \xE9 before a blank is not valid UTF-8,
// so this sample suits only a single-byte code page.
TBytes SampleWestern() {
  std::string s;
  while (s.size() < (1 << 20)) s += "Caf\xE9 cr\xE8me \x80 42 playlist; ";
  return TBytes(s.begin(), s.end());
}
}  // namespace

// Writes of Range(0) bytes until the stream holds 4 MiB: growth and copying.
static void BM_MemoryStreamWrite(benchmark::State& state) {
  const auto chunk = static_cast<Integer>(state.range(0));
  const std::string data(static_cast<size_t>(chunk), 'x');
  // 4,194,304 bytes: 1,048,576 writes of 4 bytes, or 1,024 of 4,096. A chunk size should divide
  // this total, or the last write would pass it and the reported byte count would be too low.
  constexpr Int64 Total = 4 << 20;
  for (auto _ : state) {
    // A new stream per iteration makes each pass grow from empty.
    TMemoryStream stream;
    for (Int64 written = 0; written < Total; written += chunk) stream.WriteBuffer(data.data(), chunk);
    benchmark::DoNotOptimize(stream.GetMemory());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Total);
}
BENCHMARK(BM_MemoryStreamWrite)->Arg(4)->Arg(64)->Arg(4096);

static void BM_EncodingUTF8GetString(benchmark::State& state) {
  const TBytes text = SampleUtf8();
  TEncoding* utf8 = TEncoding::GetUTF8();
  for (auto _ : state) benchmark::DoNotOptimize(utf8->GetString(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_EncodingUTF8GetString);

// ICU sized and converted the same way: preflight, then convert into a fresh string.
static void BM_IcuStrFromUTF8Sized(benchmark::State& state) {
  const TBytes text = SampleUtf8();
  const auto* bytes = reinterpret_cast<const char*>(text.data());
  for (auto _ : state) {
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    // With no buffer and capacity 0, ICU only computes the length and reports a buffer overflow in
    // status.
    u_strFromUTF8WithSub(nullptr, 0, &length, bytes, int32_t(text.size()), 0xFFFD, nullptr, &status);
    std::u16string out(static_cast<size_t>(length), u'\0');
    // Needed because ICU functions return at once when status already holds an error, which would
    // leave out untouched.
    status = U_ZERO_ERROR;
    // The capacity is exactly the length, leaving no room for a terminator. ICU reports that as a
    // warning, not an error, and the string needs none.
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), length, &length, bytes, int32_t(text.size()), 0xFFFD,
                         nullptr, &status);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_IcuStrFromUTF8Sized);

static void BM_EncodingCodePageGetString(benchmark::State& state) {
  const TBytes text = SampleWestern();
  TEncoding* western = TEncoding::GetANSI();
  for (auto _ : state) benchmark::DoNotOptimize(western->GetString(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_EncodingCodePageGetString);

ZEPHSE_BENCH_RATIO("BM_EncodingUTF8GetString", "BM_IcuStrFromUTF8Sized", 0.0);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
