// The 4096-point spectrum transform against FFTW's single-precision in-place transform of the
// same size and sign. Ours runs its own radix-2 stages, each product's components in double, so
// that every build gives the same spectrum to the bit; FFTW's measured plan runs vector code of
// higher radix. The row shows what that arithmetic costs against a library built for speed: it
// has no goal. Both sides copy the same samples in and transform them in place; the outputs are
// compared first (they differ only in rounding).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "zse/engine/ZSE.Visualizer.h"

namespace {

constexpr int N = 4096;

const std::vector<float>& Samples() {
  static const std::vector<float> samples = [] {
    std::vector<float> s(2 * N, 0.0f);
    for (int i = 0; i < N; ++i) s[size_t(2 * i)] = std::sin(i * 0.05f) + 0.5f * std::sin(i * 0.31f);
    return s;
  }();
  return samples;
}

// FFTW's transform of the samples, the reference both sides are checked against.
struct TFftw {
  fftwf_complex* Data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * N));
  // Backward is the e^{+i} sign, the same as ours; planned in place on an aligned array.
  fftwf_plan Plan = fftwf_plan_dft_1d(N, Data, Data, FFTW_BACKWARD, FFTW_MEASURE);
  TFftw(const TFftw&) = delete;
  TFftw() = default;
  ~TFftw() {
    fftwf_destroy_plan(Plan);
    fftwf_free(Data);
  }
  void Run() {
    std::memcpy(Data, Samples().data(), sizeof(fftwf_complex) * N);
    fftwf_execute(Plan);
  }
};

// Largest difference between ours and FFTW's output, relative to the largest magnitude.
double Mismatch(const TComplexSingle* Ours) {
  TFftw fftw;
  fftw.Run();
  double largest = 0, difference = 0;
  for (int i = 0; i < N; ++i) {
    largest = std::max({largest, std::abs(double(fftw.Data[i][0])), std::abs(double(fftw.Data[i][1]))});
    difference = std::max(
        {difference, std::abs(double(Ours[i].Re) - fftw.Data[i][0]), std::abs(double(Ours[i].Im) - fftw.Data[i][1])});
  }
  return largest > 0 ? difference / largest : difference;
}

void BM_Fft4096_Zse(benchmark::State& State) {
  TFastFourierTransform fft(10);
  static_assert(sizeof(TComplexSingle) == 2 * sizeof(float));
  std::memcpy(static_cast<void*>(fft.GetBuffer()), Samples().data(), sizeof(TComplexSingle) * N);
  fft.Execute(false);
  if (Mismatch(fft.GetBuffer()) > 1e-4) {
    State.SkipWithError("ours differs from FFTW's transform");
    return;
  }
  for (auto _ : State) {
    std::memcpy(static_cast<void*>(fft.GetBuffer()), Samples().data(), sizeof(TComplexSingle) * N);
    fft.Execute(false);
    benchmark::DoNotOptimize(fft.GetBuffer()[1].Re);
  }
}
BENCHMARK(BM_Fft4096_Zse)->Unit(benchmark::kMicrosecond);

void BM_Fft4096_Fftw(benchmark::State& State) {
  TFftw fftw;
  for (auto _ : State) {
    fftw.Run();
    benchmark::DoNotOptimize(fftw.Data[1][0]);
  }
}
BENCHMARK(BM_Fft4096_Fftw)->Unit(benchmark::kMicrosecond);
ZEPHSE_BENCH_RATIO("BM_Fft4096_Zse", "BM_Fft4096_Fftw", 0.0);

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits(RtlUnits());
  const int result = RunBenchmarksWithRatios(argc, argv);
  FinalizeUnits();
  return result;
}
