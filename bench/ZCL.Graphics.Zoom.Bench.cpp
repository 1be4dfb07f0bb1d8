// The skin image preview's zoom: a 512 x 512 frame at 1000 % (factor 10), pixel for pixel,
// against pixman's nearest-neighbour scaling of the same picture into the same area. Two areas:
// what a full-HD view shows of it (starting inside a pixel), and the whole zoomed frame.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "zcl/graphics/ZCL.Graphics.Zoom.h"
#include "support/BenchRatio.h"

namespace {

// Times ZoomPixelsNearest and pixman writing the same enlarged area of one generated picture. The
// benchmark argument selects the area through AreaOf, Bench() supplies the picture to both sides,
// and each destination is a tightly packed buffer of Area.Width() * Area.Height() pixels.
// BM_PreviewZoom runs CheckSame before its timed loop, so a mismatch ends the program before that
// area is measured.
constexpr Integer kSize = 512;
constexpr Integer kZoom = 10;

struct TZoomBench {
  TZoomBench() : Source(size_t(kSize * kSize)) {
    // The fixed seed gives the same picture on every run. Bits 0 to 7 are left out because the low
    // bits of such a generator repeat after short periods.
    uint32_t seed = 12345;
    for (TZCLPixel32& p : Source) {
      seed = seed * 1103515245u + 12345u;
      p = TZCLPixel32{Byte(seed >> 8), Byte(seed >> 16), Byte(seed >> 24), 255};
    }
  }
  std::vector<TZCLPixel32> Source;
};

TZoomBench& Bench() {
  static TZoomBench bench;
  return bench;
}

// Coordinates are in zoomed pixels. Kind 0 starts at column 1234, the fifth of the ten columns
// showing source column 123, so the first source pixel is cut; its right edge, 3154, and bottom,
// 3425, stay within 5120.
TRect AreaOf(Integer Kind) {
  return Kind == 0 ? TRect(1234, 2345, 1234 + 1920, 2345 + 1080) : TRect(0, 0, kSize * kZoom, kSize * kZoom);
}

void ZoomOwn(const TRect& Area, std::vector<TZCLPixel32>& Dest) {
  ZoomPixelsNearest(Bench().Source.data(), kSize, Dest.data(), Area.Width(), Area, kZoom);
}

void ZoomPixman(const TRect& Area, std::vector<TZCLPixel32>& Dest) {
  // pixman uses the vectors' memory in place, so they must outlive both images. Its strides are in
  // bytes, hence the factor 4.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize,
                                                 reinterpret_cast<uint32_t*>(Bench().Source.data()), kSize * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, Area.Width(), Area.Height(),
                                                 reinterpret_cast<uint32_t*>(Dest.data()), Area.Width() * 4);
  pixman_transform_t transform;
  // A pixman transform maps destination to source, so enlarging by 10 needs 1/10. In 16.16 fixed
  // point that becomes 6553/65536, slightly too small, yet column 5110 still samples 5110.5 * 6553
  // / 65536, about 511.003, which is source column 511.
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(1.0 / kZoom), pixman_double_to_fixed(1.0 / kZoom));
  pixman_image_set_transform(src, &transform);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, Area.Left, Area.Top, 0, 0, 0, 0, Area.Width(),
                           Area.Height());
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// Both give the same pixels, or the comparison means nothing.
void CheckSame(const TRect& Area) {
  std::vector<TZCLPixel32> own(size_t(Area.Width()) * size_t(Area.Height()));
  std::vector<TZCLPixel32> peer(own.size());
  ZoomOwn(Area, own);
  ZoomPixman(Area, peer);
  // The comparison covers all four bytes of a pixel, alpha included.
  if (std::memcmp(own.data(), peer.data(), own.size() * sizeof(TZCLPixel32)) != 0) std::abort();
}

void BM_PreviewZoom(benchmark::State& State) {
  const TRect area = AreaOf(Integer(State.range(0)));
  CheckSame(area);
  std::vector<TZCLPixel32> dest(size_t(area.Width()) * size_t(area.Height()));
  for (auto _ : State) {
    ZoomOwn(area, dest);
    benchmark::DoNotOptimize(dest.data());
  }
  State.SetItemsProcessed(State.iterations() * Int64(area.Width()) * area.Height());
}

void BM_PixmanNearest(benchmark::State& State) {
  const TRect area = AreaOf(Integer(State.range(0)));
  std::vector<TZCLPixel32> dest(size_t(area.Width()) * size_t(area.Height()));
  for (auto _ : State) {
    ZoomPixman(area, dest);
    benchmark::DoNotOptimize(dest.data());
  }
  State.SetItemsProcessed(State.iterations() * Int64(area.Width()) * area.Height());
}

// 0: a full-HD view into the zoomed frame; 1: the whole 5120 x 5120 frame.
BENCHMARK(BM_PreviewZoom)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanNearest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

ZEPHSE_BENCH_RATIO("BM_PreviewZoom/0", "BM_PixmanNearest/0", 0.0);
ZEPHSE_BENCH_RATIO("BM_PreviewZoom/1", "BM_PixmanNearest/1", 0.0);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
