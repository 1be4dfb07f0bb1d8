#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <thread>
#include <vector>

#include "rtl/RTL.Exceptions.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zse/engine/ZSE.Visualizer.h"

namespace {

struct TRun {
  bool Inverse;
  std::vector<std::complex<float>> In, Out;
};

// The transform's arithmetic written out plainly: bit reversal, twiddles by rotation in double,
// stages with each product's components in double rounded to float, 1/N on the way back.
std::vector<std::complex<float>> Reference(std::vector<std::complex<float>> B, bool Inverse) {
  const int n = static_cast<int>(B.size());
  for (int i = 0, j = 0; i < n - 1; ++i) {
    if (i < j) std::swap(B[i], B[j]);
    int k = n / 2;
    for (; k <= j; k /= 2) j -= k;
    j += k;
  }
  for (int half = 1; half < n; half *= 2) {
    const double theta = std::numbers::pi / half, c = std::cos(theta), s = (Inverse ? -1 : 1) * std::sin(theta);
    double wr = 1, wi = 0;
    for (int k = 0; k < half; ++k) {
      const float fr = static_cast<float>(wr), fi = static_cast<float>(wi);
      for (int j = k; j < n; j += 2 * half) {
        const std::complex<float> b = B[j + half];
        const std::complex<float> t(static_cast<float>(double(b.real()) * fr - double(b.imag()) * fi),
                                    static_cast<float>(double(b.real()) * fi + double(b.imag()) * fr));
        B[j + half] = {B[j].real() - t.real(), B[j].imag() - t.imag()};
        B[j] = {B[j].real() + t.real(), B[j].imag() + t.imag()};
      }
      const double nr = wr * c - wi * s;
      wi = wi * c + wr * s;
      wr = nr;
    }
  }
  if (Inverse)
    for (auto& x : B) x = {x.real() * (1.0f / n), x.imag() * (1.0f / n)};
  return B;
}

TEST(ZseFourier, FourPointVectors) {
  const std::vector<TRun> runs = {
      {false, {1, 0, 0, 0}, {1, 1, 1, 1}},
      {true, {1, 1, 1, 1}, {1, 0, 0, 0}},
      // The forward sign is e^{+2 pi i k n / N}: (0, 1, 0, 0) gives i^k.
      {false, {0, 1, 0, 0}, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
  };
  for (const TRun& run : runs) {
    TFastFourierTransform fft(0);
    ASSERT_EQ(fft.GetSize(), 4);
    for (int i = 0; i < 4; ++i) fft.GetBuffer()[i] = {run.In[i].real(), run.In[i].imag()};
    fft.Execute(run.Inverse);
    // Only cos(pi / 2) in double, rounded to float, keeps some components off zero.
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(fft.GetBuffer()[i].Re, run.Out[i].real(), 1e-15) << i;
      EXPECT_NEAR(fft.GetBuffer()[i].Im, run.Out[i].imag(), 1e-15) << i;
    }
  }
}

// Every size gives, to the last bit, what the stages compute over the shared tables, in both
// directions.
TEST(ZseFourier, EverySizeComputesTheStagesExactly) {
  for (Byte index = 0; index <= 12; ++index) {
    TFastFourierTransform fft(index);
    const int n = fft.GetSize();
    std::vector<std::complex<float>> x(n);
    for (int i = 0; i < n; ++i)
      x[i] = {static_cast<float>(std::sin(i * 0.37) + 0.25 * (i % 7)),
              static_cast<float>(std::cos(i * 1.3) - 0.1 * (i % 5))};
    for (bool inverse : {false, true}) {
      for (int i = 0; i < n; ++i) fft.GetBuffer()[i] = {x[i].real(), x[i].imag()};
      fft.Execute(inverse);
      const std::vector<std::complex<float>> expected = Reference(x, inverse);
      for (int k = 0; k < n; ++k) {
        ASSERT_EQ(fft.GetBuffer()[k].Re, expected[k].real()) << n << (inverse ? " inverse" : "") << " bin " << k;
        ASSERT_EQ(fft.GetBuffer()[k].Im, expected[k].imag()) << n << (inverse ? " inverse" : "") << " bin " << k;
      }
    }
  }
}

// Every size against a plain DFT of the same sign, and back.
TEST(ZseFourier, MatchesDirectTransformAndInverts) {
  for (Byte index : {1, 5, 10}) {
    TFastFourierTransform fft(index);
    const int n = fft.GetSize();
    std::vector<std::complex<double>> x(n);
    for (int i = 0; i < n; ++i) {
      x[i] = {std::sin(i * 0.37) + 0.25 * (i % 7), std::cos(i * 1.3)};
      fft.GetBuffer()[i] = {static_cast<float>(x[i].real()), static_cast<float>(x[i].imag())};
    }
    fft.Execute(false);
    for (int k = 0; k < n; k += std::max(1, n / 64)) {
      std::complex<double> sum;
      for (int j = 0; j < n; ++j) sum += x[j] * std::polar(1.0, 2 * std::numbers::pi * k * j / n);
      EXPECT_NEAR(fft.GetBuffer()[k].Re, sum.real(), 2e-3 * n) << n << " bin " << k;
      EXPECT_NEAR(fft.GetBuffer()[k].Im, sum.imag(), 2e-3 * n) << n << " bin " << k;
    }
    fft.Execute(true);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(fft.GetBuffer()[i].Re, x[i].real(), 1e-3) << n << " at " << i;
  }
}

TEST(ZseFourier, ExponentLandsInLastBin) {
  TFastFourierTransform fft(3);  // 32 points
  const int n = fft.GetSize();
  for (int i = 0; i < n; ++i) {
    const auto e = std::polar(1.0, 2 * std::numbers::pi * i / n);
    fft.GetBuffer()[i] = {static_cast<float>(e.real()), static_cast<float>(e.imag())};
  }
  fft.Execute(false);
  EXPECT_NEAR(fft.GetBuffer()[n - 1].Re, n, 1e-4);
  for (int k = 0; k < n - 1; ++k) EXPECT_NEAR(std::abs(fft.GetBuffer()[k].Re), 0, 1e-5) << k;
}

TEST(ZseFourier, OrderAboveFifteenIsRefused) {
  TFastFourierTransform fft(0);
  EXPECT_THROW(fft.Init(16, 1 << 16), Exception);
  EXPECT_EQ(fft.GetSize(), 4);  // left as it was
}

// The first transforms of a size made on several threads at once share one set of tables.
TEST(ZseFourier, TablesAreBuiltOnceAcrossThreads) {
  TFastFourierTransformHelper::Finalize();
  std::vector<const Integer*> seen(8);
  std::vector<const TComplexSingle*> stage(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      TFastFourierTransform fft(11);
      seen[t] = TFastFourierTransformHelper::BitReverseTable(13);
      stage[t] = TFastFourierTransformHelper::Twiddles(13, false)[12];
      fft.GetBuffer()[0] = {1, 0};
      fft.Execute(false);
    });
  for (auto& t : threads) t.join();
  for (int t = 1; t < 8; ++t) {
    EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(stage[t], stage[0]);
  }
}

TEST(ZseBandMap, Cases) {
  Integer map[4] = {7, 7, 7, 7};
  TZSOVisualizer::BuildBandMap(map, 1, 255, 0, 1.5f);
  EXPECT_EQ(map[0], 7);  // MaxFrequency 0 writes nothing
  TZSOVisualizer::BuildBandMap(map, 1, 255, 20000, 1.5f);
  EXPECT_EQ(map[0], 20 * 255 / 20000);
  // Linear without a curve: 20 + k * 4995 Hz.
  TZSOVisualizer::BuildBandMap(map, 4, 1000, 20000, 0);
  EXPECT_EQ(map[1], static_cast<Integer>((20 + 4995) * 1000.0f / 20000));
  EXPECT_EQ(map[3], static_cast<Integer>((20 + 3 * 4995) * 1000.0f / 20000));
  // Bins past the end become -1.
  TZSOVisualizer::BuildBandMap(map, 4, 100, 1000, 0);
  EXPECT_EQ(map[0], 2);
  EXPECT_EQ(map[1], -1);
}

// The columns that show a level for a waveform whose only level is at Entry.
std::vector<Integer> ColumnsShowing(TZSOWaveformVisualizer* W, Integer Entry, Integer Width) {
  W->Clear();
  W->Entry(Entry).High = 400;
  W->UpdatePeak();
  TZCLRegionData* data = W->GetRegionData(TRect(0, 0, Width, 100), false);
  std::vector<Integer> columns;
  for (Integer x = 0; x < data->GetCount(); ++x)
    if (!data->GetRects()[x].IsEmpty()) columns.push_back(x);
  Free(data);
  return columns;
}

TEST(ZseWaveform, RegionColumnsEndAtTheirShareAndLeaveTheRestOut) {
  auto* w = new TZSOWaveformVisualizer();
  // Column x ends at entry MulDiv(x, 5120, width), rounded half away from zero, and starts after
  // the previous column's end; a column narrower than an entry shows nothing.
  const struct {
    Integer Width, Entry;
    std::vector<Integer> Columns;
  } cases[] = {
      {512, 0, {0}},      {512, 1, {1}},   {512, 10, {1}},  {512, 11, {2}},  {512, 5100, {510}}, {512, 5101, {511}},
      {512, 5110, {511}}, {512, 5111, {}}, {512, 5119, {}}, {10240, 1, {1}}, {10240, 2, {3}},    {10240, 5119, {10237}},
      {3, 0, {0}},        {3, 1, {1}},     {3, 1707, {1}},  {3, 1708, {2}},  {3, 3413, {2}},     {3, 3414, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ColumnsShowing(w, c.Entry, c.Width), c.Columns) << c.Entry << " at width " << c.Width;

  w->Clear();
  w->Entry(0).High = 100;
  w->Entry(10).Low = 50;
  w->Entry(5115).High = 400;
  w->UpdatePeak();
  EXPECT_EQ(w->GetPeak(), 400);
  TZCLRegionData* data = w->GetRegionData(TRect(0, 0, 512, 100), false);
  ASSERT_EQ(data->GetCount(), 512);
  const TRect* r = data->GetRects();
  EXPECT_EQ(r[0], TRect(0, 50 - 13, 1, 50));  // MulDiv(50, 100, 400) = 13 (12.5 away from zero)
  EXPECT_EQ(r[1], TRect(1, 50, 2, 50 + 6));
  EXPECT_EQ(r[511], TRect(511, 50, 512, 50));
  Free(data);

  // The slot after the last entry holds the peak; even the widest last column leaves it out.
  data = w->GetRegionData(TRect(0, 0, 10240, 100), false);
  EXPECT_EQ(data->GetRects()[2], TRect(2, 50, 3, 50));
  EXPECT_EQ(data->GetRects()[10239], TRect(10239, 50, 10240, 50));
  Free(data);

  // Vertical: one row per rectangle, the track's start at the bottom.
  data = w->GetRegionData(TRect(0, 0, 100, 512), true);
  EXPECT_EQ(data->GetRects()[0], TRect(37, 511, 50, 512));
  EXPECT_EQ(data->GetRects()[1], TRect(50, 510, 56, 511));
  Free(data);
  delete w;
}

}  // namespace
