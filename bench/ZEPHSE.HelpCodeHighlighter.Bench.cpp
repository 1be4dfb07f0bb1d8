// The help-code highlighter scanning 10,000 lines of tagged skin text token by token and keeping
// each line's formatted ranges (start, length, attribute; plain text keeps none); side by side
// with Qt 6's QSyntaxHighlighter with the same rules rehighlighting a QTextDocument of the same
// lines, which stores the same ranges into each block, on its offscreen platform (that half is
// built only when Qt 6 is installed).
#include <benchmark/benchmark.h>

#include <vector>

#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "support/HelpCodeBenchData.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.HelpCodeHighlighter.h"

#ifdef ZEPHSE_HAVE_QT6
void StartQtPeer();
void StopQtPeer();
#endif

namespace {

struct TFormatRange {
  Integer Start, Length;
  TSourceHighlighterAttributes* Attribute;
};

void BM_HelpCodeHighlighterScan(benchmark::State& State) {
  const std::vector<std::u16string>& lines = helpcodebench::Lines();
  std::vector<String> text(lines.begin(), lines.end());
  TSynHelperHighlighter* hl = Create<TSynHelperHighlighter>(nullptr);
  // Each line's ranges, as Qt keeps them in its blocks.
  std::vector<std::vector<TFormatRange>> formats(text.size());
  Int64 tokens = 0;
  for (auto _ : State) {
    tokens = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      std::vector<TFormatRange>& ranges = formats[i];
      ranges.clear();
      hl->SetLine(text[i], static_cast<Integer>(i));
      while (!hl->GetEol()) {
        TSourceHighlighterAttributes* attribute = hl->GetTokenAttribute();
        if (attribute != hl->GetDefaultAttr()) ranges.push_back({hl->GetTokenPos(), hl->GetTokenLen(), attribute});
        ++tokens;
        hl->Next();
      }
    }
    benchmark::DoNotOptimize(formats.data());
  }
  State.counters["tokens"] = static_cast<double>(tokens);
  Free(hl);
}
BENCHMARK(BM_HelpCodeHighlighterScan)->Unit(benchmark::kMillisecond);

#ifdef ZEPHSE_HAVE_QT6
ZEPHSE_BENCH_RATIO("BM_HelpCodeHighlighterScan", "BM_HelpCodeHighlighterScan_Qt6", 1.0);
#endif

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits(RtlUnits());
#ifdef ZEPHSE_HAVE_QT6
  StartQtPeer();
#endif
  const int result = RunBenchmarksWithRatios(argc, argv);
#ifdef ZEPHSE_HAVE_QT6
  StopQtPeer();
#endif
  FinalizeUnits();
  return result;
}
