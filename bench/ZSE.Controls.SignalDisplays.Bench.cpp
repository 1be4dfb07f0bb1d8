// One spectrogram frame at 1920 x 256: the picture scrolls one pixel to the left and the new
// column blends the content colour over the background by each bin's level. Side by side with
// pixman doing the same: a copy shifted by one pixel (between two images, as pixman does not
// promise overlapping copies) and the column as a solid colour through an a8 mask over the
// background.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <memory>
#include <vector>

#include "zse/controls/ZSE.Controls.SignalDisplays.h"
#include "zse/providers/ZSE.Providers.Visuals.h"
#include "support/BenchRatio.h"

namespace {

constexpr int GWidth = 1920, GHeight = 256;

// A moving ramp of levels, so that every frame has content and no column repeats the last.
void FillFrame(TZEPHVisualData& Data, int Frame) {
  Data.Reserved = 1;
  for (int row = 0; row < 3; ++row)
    for (int bin = 0; bin < 256; ++bin) Data.LogarithmicSpectrum[row][bin] = Word((bin * 251 + Frame * 97) & 0xFFFF);
}

void BM_SpectrogramFrame_Zse(benchmark::State& State) {
  TZSESpectrogramDisplay* display = Create<TZSESpectrogramDisplay>(nullptr);
  display->SetBounds(TRect(0, 0, GWidth, GHeight));
  display->SetColorContent(0xFFFFC040);
  auto data = std::make_unique<TZEPHVisualData>();
  int frame = 0;
  for (auto _ : State) {
    FillFrame(*data, frame++);
    display->ProcessFrame(*data);
    benchmark::DoNotOptimize(display->GetBuffer()->GetColors());
  }
  Free(display);
}
BENCHMARK(BM_SpectrogramFrame_Zse);

void BM_SpectrogramFrame_Pixman(benchmark::State& State) {
  std::vector<uint32_t> bits[2] = {std::vector<uint32_t>(size_t(GWidth) * GHeight, 0xFF000000u),
                                   std::vector<uint32_t>(size_t(GWidth) * GHeight, 0xFF000000u)};
  pixman_image_t* images[2];
  for (int i = 0; i < 2; ++i)
    images[i] = pixman_image_create_bits(PIXMAN_a8r8g8b8, GWidth, GHeight, bits[i].data(), GWidth * 4);
  std::vector<uint8_t> maskBits(size_t(4) * GHeight, 0);  // one column, stride 4
  pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, 1, GHeight, reinterpret_cast<uint32_t*>(maskBits.data()), 4);
  const pixman_color_t content{0xFFFF, 0xC0C0, 0x4040, 0xFFFF};
  const pixman_color_t background{0, 0, 0, 0xFFFF};
  pixman_image_t* solid = pixman_image_create_solid_fill(&content);
  auto data = std::make_unique<TZEPHVisualData>();
  int frame = 0, current = 0;
  for (auto _ : State) {
    FillFrame(*data, frame++);
    const int next = 1 - current;
    pixman_image_composite32(PIXMAN_OP_SRC, images[current], nullptr, images[next], 1, 0, 0, 0, 0, 0, GWidth - 1,
                             GHeight);
    const Word* row = data->LogarithmicSpectrum[2];
    for (int y = 0; y < GHeight; ++y) maskBits[size_t(y) * 4] = uint8_t(row[255 - (255 * y + GHeight / 2) / GHeight] >> 8);
    const pixman_box32_t column{GWidth - 1, 0, GWidth, GHeight};
    pixman_image_fill_boxes(PIXMAN_OP_SRC, images[next], &background, 1, &column);
    pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, images[next], 0, 0, 0, 0, GWidth - 1, 0, 1, GHeight);
    current = next;
    benchmark::DoNotOptimize(bits[current].data());
  }
  pixman_image_unref(solid);
  pixman_image_unref(mask);
  for (pixman_image_t* image : images) pixman_image_unref(image);
}
BENCHMARK(BM_SpectrogramFrame_Pixman);

ZEPHSE_BENCH_RATIO("BM_SpectrogramFrame_Zse", "BM_SpectrogramFrame_Pixman", 1.0);

}  // namespace
