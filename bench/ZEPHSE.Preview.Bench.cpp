// One second of the live preview's visualization at 60 frames: each frame takes the next recorded
// frame from the preview's visualization provider, converts it to bytes and draws the built-in
// plugin's waveform at 512 x 128, as the UI thread does while the preview plays. No library does
// this work to set beside it; the figure that matters is the share of one second of the UI thread
// (counter "ui_share", goal: a few percent).
#include <benchmark/benchmark.h>

#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "support/HeadlessUnits.h"
#include "vcl/VCL.Graphics.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/preview/ZEPHSE.Preview.Companions.h"
#include "zephse/preview/ZEPHSE.Preview.Emulator.h"
#include "zephse/preview/ZEPHSE.Preview.Providers.h"
#include "zephse/preview/ZEPHSE.Preview.Units.h"

namespace {

void BM_PreviewSecondAt60Frames(benchmark::State& State) {
  TZEPHSEProviders::CreateEmulators();
  auto* provider = Create<TZEPHSEVisualProvider>(nullptr);
  TZEPHSEProviders::SetPlayerState(PreviewStatePlaying);
  auto* plugin = Create<TZEPHSEVisualPlugin>();
  plugin->Initialize(512, 128);
  auto* bitmap = Create<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  bitmap->SetSize(512, 128);
  HDC dc = bitmap->GetCanvas()->GetHandle();
  TZEPHVisualData frame{};
  for (auto _ : State) {
    for (int i = 0; i < 60; ++i) {
      provider->FetchFrame(provider, frame, 0);
      plugin->Draw(dc, &frame);
    }
    benchmark::DoNotOptimize(bitmap->ScanLine(64));
  }
  // Seconds of work per second of preview, as a share of the UI thread.
  State.counters["ui_share"] =
      benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Free(bitmap);
  Free(plugin);
  TZEPHSEProviders::SetPlayerState(PreviewStateStopped);
  Free(provider);
}
BENCHMARK(BM_PreviewSecondAt60Frames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  StartHeadlessUnits();
  InitializeUnits(ZephsePreviewUnits());
  const int result = RunBenchmarksWithRatios(argc, argv);
  FinalizeUnits();
  return result;
}
