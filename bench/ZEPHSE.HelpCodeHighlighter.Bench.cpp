// The help-code highlighter scanning 10,000 lines of tagged skin text token by token; side by
// side with Qt 6's QSyntaxHighlighter with the same rules rehighlighting a QTextDocument of the
// same lines on its offscreen platform (that half is built only when Qt 6 is installed).
#include <benchmark/benchmark.h>

#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "support/HelpCodeBenchData.h"
#include "zephse/dialogs/controls/ZEPHSE.Dialogs.HelpCodeHighlighter.h"

#ifdef ZEPHSE_HAVE_QT6
void StartQtPeer();
void StopQtPeer();
#endif

namespace {

void BM_HelpCodeHighlighterScan(benchmark::State& State) {
  const std::vector<std::u16string>& lines = helpcodebench::Lines();
  std::vector<String> text(lines.begin(), lines.end());
  TSynHelperHighlighter* hl = Create<TSynHelperHighlighter>(nullptr);
  Int64 tokens = 0;
  for (auto _ : State) {
    tokens = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      hl->SetLine(text[i], static_cast<Integer>(i));
      while (!hl->GetEol()) {
        benchmark::DoNotOptimize(hl->GetTokenAttribute());
        ++tokens;
        hl->Next();
      }
    }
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
