// Text core throughput: Format, float and integer conversion (floats also beside std::to_chars),
// picture formats, collation.
#include <benchmark/benchmark.h>

#include <charconv>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "support/BenchRatio.h"

namespace {
// Measures conversions between numbers and text, formatting, caseless comparison and replacement,
// each on small fixed inputs. Calls that take format settings share one invariant instance, built
// on first use, so results do not depend on the machine's locale. Only FloatToStr has a partner,
// std::to_chars, and the ratio entry joins the two.
const TFormatSettings& Settings() {
  static const TFormatSettings s = TFormatSettings::Invariant();
  return s;
}
}  // namespace

static void BM_FormatMixed(benchmark::State& state) {
  const String name = u"Default skin";
  for (auto _ : state)
    benchmark::DoNotOptimize(Format(u"Cannot open file \"%s\" at %d:%d (%.2f%%)", {name, 120, 7, 99.5}, Settings()));
}
BENCHMARK(BM_FormatMixed);

static void BM_FormatInteger(benchmark::State& state) {
  Integer i = 0;
  // A new number each time, so the digit count grows as the run goes on.
  for (auto _ : state) benchmark::DoNotOptimize(Format(u"%d", {++i}, Settings()));
}
BENCHMARK(BM_FormatInteger);

static void BM_FloatToStr(benchmark::State& state) {
  double x = 0.1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FloatToStr(x, Settings()));
    // The same start and step as in the to_chars benchmark, so both convert the sequence 0.1,
    // 1.47, 2.84 and so on. A change here belongs there too.
    x += 1.37;
  }
}
BENCHMARK(BM_FloatToStr);

// The standard library's shortest-form conversion at the same 15 significant digits, widened into
// the same string type.
static void BM_FloatToStr_ToChars(benchmark::State& state) {
  double x = 0.1;
  for (auto _ : state) {
    char buffer[32];
    // to_chars writes no terminator, so result.ptr marks the end of the text. At 15 digits, sign,
    // point and exponent still fit well within 32 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 15);
    benchmark::DoNotOptimize(String(buffer, result.ptr));
    x += 1.37;
  }
}
BENCHMARK(BM_FloatToStr_ToChars);
ZEPHSE_BENCH_RATIO("BM_FloatToStr", "BM_FloatToStr_ToChars", 0);

static void BM_FormatFloatPicture(benchmark::State& state) {
  double x = 1234.5678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatFloat(u"#,##0.00", x, Settings()));
    x += 0.01;
  }
}
BENCHMARK(BM_FormatFloatPicture);

static void BM_StrToFloat(benchmark::State& state) {
  // Takes the parser through blanks on both sides, a sign, a fraction and an exponent; the value
  // is -12.345678901.
  const String text = u"  -12345.678901e-3 ";
  for (auto _ : state) benchmark::DoNotOptimize(StrToFloat(text, Settings()));
}
BENCHMARK(BM_StrToFloat);

static void BM_StrToInt(benchmark::State& state) {
  // Ten digits and a sign, one above the lowest 32-bit integer.
  const String text = u"-2147483647";
  for (auto _ : state) benchmark::DoNotOptimize(StrToInt(text));
}
BENCHMARK(BM_StrToInt);

static void BM_AnsiCompareText(benchmark::State& state) {
  // Ignoring case, also that of the accented letter, the strings differ only in the last digit, so
  // the comparison cannot be settled early.
  const String a = u"Playlist \u00C9l\u00E9ment 12", b = u"playlist \u00E9l\u00E9ment 13";
  for (auto _ : state) benchmark::DoNotOptimize(AnsiCompareText(a, b));
}
BENCHMARK(BM_AnsiCompareText);

static void BM_StringReplaceIgnoreCase(benchmark::State& state) {
  String text;
  // Each sentence holds the word in three spellings, giving 600 replacements per call.
  for (int i = 0; i < 200; ++i) text += u"The Skin and the skin of a SKIN. ";
  for (auto _ : state) benchmark::DoNotOptimize(StringReplace(text, u"skin", u"theme", {rfReplaceAll, rfIgnoreCase}));
  // Counts the input only, 6,600 units of two bytes, not the longer result.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_StringReplaceIgnoreCase);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
