// Component library text benchmarks, each beside its reference: the string builder against
// std::u16string appends, CRC-32 over 10 MB against zlib's crc32 (another bit order, same work),
// MD5 over 10 MB against OpenSSL's, and the tokenizer over a 10 MB text.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#ifdef ZEPHSE_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

#include "support/BenchRatio.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Parsers.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
// Runs library routines, and peers for several of them, over identical work so that their times
// can be set against each other. The hash benchmarks share one buffer of 10,485,760 bytes, filled
// on the first call and only read afterwards. The builders and the plain string append the same
// thousand lines, while the tokenizer has a text of its own. The checksums and digests are not
// compared, only the speeds.
const std::vector<Byte>& Data() {
  static const std::vector<Byte> data = [] {
    std::vector<Byte> d(10 << 20);
    uint32_t x = 12345;
    // The product wraps at 32 bits. The top byte is taken because the low bits of such a generator
    // repeat after short periods.
    for (auto& b : d) b = static_cast<Byte>((x = x * 1103515245 + 12345) >> 24);
    return d;
  }();
  return data;
}

void BM_Builder_Append(benchmark::State& State) {
  for (auto _ : State) {
    // One pass makes 11,890 characters (9,000 fixed ones and 2,890 digits), far more than the 16
    // asked for here; the sized variant's 16384 covers them.
    TZCLPooledBuilder b(16);
    for (int i = 0; i < 1000; ++i) b->Append(u"element ").Append(i).Append(u'\n');
    benchmark::DoNotOptimize(b->ToString());
  }
}
BENCHMARK(BM_Builder_Append);

// The same with the expected size asked of the pool, as the library's routines do.
void BM_Builder_AppendSized(benchmark::State& State) {
  for (auto _ : State) {
    TZCLPooledBuilder b(16384);
    for (int i = 0; i < 1000; ++i) b->Append(u"element ").Append(i).Append(u'\n');
    benchmark::DoNotOptimize(b->ToString());
  }
}
BENCHMARK(BM_Builder_AppendSized);

// Digits are ASCII, so widening each char gives the right UTF-16 unit without a conversion.
String IntToStrForBench(int Value) {
  const std::string s = std::to_string(Value);
  return String(s.begin(), s.end());
}

void BM_U16String_Append(benchmark::State& State) {
  for (auto _ : State) {
    // Starts empty and reserves nothing, so the cost of growing is part of the time.
    String s;
    for (int i = 0; i < 1000; ++i) {
      s += u"element ";
      s += IntToStrForBench(i);
      s += u'\n';
    }
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_U16String_Append);
ZEPHSE_BENCH_RATIO("BM_Builder_AppendSized", "BM_U16String_Append", 0);

// The input is built before the timing starts (the first call makes it), for every benchmark of it.
void BM_Crc32_Zcl(benchmark::State& State) {
  const std::vector<Byte>& data = Data();
  for (auto _ : State)
    benchmark::DoNotOptimize(TZCLHashCRC32::Calculate(data.data(), static_cast<Integer>(data.size())));
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Crc32_Zcl);

void BM_Crc32_Zlib(benchmark::State& State) {
  const std::vector<Byte>& data = Data();
  for (auto _ : State) benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Crc32_Zlib);
ZEPHSE_BENCH_RATIO("BM_Crc32_Zcl", "BM_Crc32_Zlib", 1.0);

void BM_Md5_Zcl(benchmark::State& State) {
  const std::vector<Byte>& data = Data();
  for (auto _ : State) benchmark::DoNotOptimize(TZCLHashMD5::Calculate(data.data(), static_cast<Integer>(data.size())));
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Md5_Zcl);

#ifdef ZEPHSE_HAVE_OPENSSL
void BM_Md5_OpenSSL(benchmark::State& State) {
  const std::vector<Byte>& data = Data();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : State) {
    // The one-shot call sets up, feeds and finishes the digest, so all three are timed on each
    // pass.
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Md5_OpenSSL);
// Stays inside the #ifdef, as its second name exists only when OpenSSL is there.
ZEPHSE_BENCH_RATIO("BM_Md5_Zcl", "BM_Md5_OpenSSL", 1.0);
#endif

void BM_Tokenizer_10MB(benchmark::State& State) {
  // Whole lines of 52 characters are added until 5,242,880 is reached, which gives 100,825 lines
  // and 5,242,900 characters.
  static const String text = [] {
    String t;
    while (t.size() < 5 * 1024 * 1024) t += u"width = (left + 12) * scale - 'quoted text', next;\r\n";
    return t;  // 5 M characters = 10 MB of UTF-16
  }();
  TZCLParser parser(u"+-*/=(),; \r\n", u"'", u" \r\n\t");
  parser.QuotedTextAsSingleToken = true;
  for (auto _ : State) {
    // One parser serves all iterations. The last pass ran it to the end of the text, so it has to
    // be set to the start again.
    parser.Initialize(text.data(), static_cast<Integer>(text.size()));
    TZCLParserToken token;
    int64_t tokens = 0;
    while (parser.GetToken(token)) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  // Two bytes for each UTF-16 unit.
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_Tokenizer_10MB);
}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
