// The source editor with the script highlighter: setting a 10,000-line script and scrolling to
// its end with the vertical bar, the end painted; side by side with Qt 6's QPlainTextEdit and a
// QSyntaxHighlighter of the same rules on its offscreen platform (that half is built only when
// Qt 6 is installed).
#include <benchmark/benchmark.h>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "support/SourceEditBenchData.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.PascalHighlighter.h"
#include "vcl/VCL.SourceEdit.h"
#include "vcl/VCL.Units.h"

#ifdef ZEPHSE_HAVE_QT6
void StartQtPeer();
void StopQtPeer();
#endif

namespace {

// Counts its paints, so the figures show that each iteration painted the end.
class TCountingSourceEdit : public TSourceEdit {
  ZCL_CLASS(TCountingSourceEdit, TSourceEdit)
 public:
  using TSourceEdit::TSourceEdit;
  Integer Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    inherited::Paint();
  }
};

void BM_SourceEditSetTextScrollToEnd(benchmark::State& State) {
  const std::u16string& text = sourceeditbench::Text();
  TForm* form = TCustomForm::CreateNew<TForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, sourceeditbench::ViewWidth, sourceeditbench::ViewHeight);
  auto* highlighter = Create<TPascalHighlighter>(form);
  auto* edit = Create<TCountingSourceEdit>(form);
  edit->SetParent(form);
  edit->SetAlign(alClient);
  edit->SetHighlighter(highlighter);
  edit->GetGutter()->SetShowLineNumbers(true);
  form->Show();
  Headless::RunUntilIdle();
  edit->Paints = 0;
  for (auto _ : State) {
    edit->SetText(String(text));
    SendMessage(edit->GetHandle(), WM_VSCROLL, SB_BOTTOM, 0);
    form->Update();
    benchmark::DoNotOptimize(edit->GetTopRow());
  }
  State.counters["top line"] = edit->GetTopRow();
  State.counters["paints"] = benchmark::Counter(edit->Paints, benchmark::Counter::kAvgIterations);
  Free(form);
}
BENCHMARK(BM_SourceEditSetTextScrollToEnd)->Unit(benchmark::kMillisecond);

#ifdef ZEPHSE_HAVE_QT6
ZEPHSE_BENCH_RATIO("BM_SourceEditSetTextScrollToEnd", "BM_SourceEditSetTextScrollToEnd_Qt6", 1.0);
#endif

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits(OsUnits());
  THeadlessConfig config;
  config.ManualClock = false;
  InstallHeadlessBackend(config);
  InitializeUnits(VclUnits());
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
