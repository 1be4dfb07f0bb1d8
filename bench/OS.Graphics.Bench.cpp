// Graphics benchmarks: PNG decoding against libpng's simplified API, text layout and drawing
// of 1,000 lines, and alpha blending of a full-HD surface against pixman's own composite.

#include <benchmark/benchmark.h>
#include <pixman.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "os/OS.Codecs.h"
#include "os/OS.Gdi.h"
#include "os/OS.Surface.h"
#include "os/OS.Text.h"
#include "support/BenchRatio.h"

namespace {

// Times the project's PNG decoder, text drawing and alpha blending, two of them next to a library
// doing the same job. One synthetic picture feeds both the PNG pair and the blend pair, so both
// sides of a comparison get the same pixels. Fixtures are built before the timing loops, and the
// two bench structs release their device contexts when the benchmark returns. The ratio entries at
// the end find results by registered name, so renaming a benchmark or changing its Arg means
// editing those strings too.
constexpr int Width = 1920, Height = 1080;

// A photo-like picture: gradients with noise, so that compression does real work.
std::vector<uint32_t> MakePicture() {
  std::vector<uint32_t> p(size_t(Width) * Height);
  // The fixed seed gives the same noise in every run, so the PNG bytes stay comparable between
  // runs.
  std::mt19937 random(42);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      uint32_t n = random() & 0x0F;
      // The mask wraps a channel instead of clamping it: at x = 1919 the gradient gives 254, and
      // noise of 15 makes 269, which is stored as 13.
      uint32_t r = (x * 255 / Width + n) & 0xFF, g = (y * 255 / Height + n) & 0xFF, b = ((x + y) / 12 + n) & 0xFF;
      p[size_t(y) * Width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  return p;
}

// With ZEPHSE_BENCH_PNG set, the file is also written there, so that OS.Graphics.Pillow.py can
// time another decoder on the same bytes.
const std::vector<Byte>& PngFile() {
  // Encoding happens once, on the first call. Callers fetch the file ahead of their timing loop,
  // so neither the picture nor the encoder is measured.
  static const std::vector<Byte> file = [] {
    std::vector<uint32_t> picture = MakePicture();
    std::vector<Byte> png = EncodePng(picture.data(), Width, Height, false);
    if (const char* path = std::getenv("ZEPHSE_BENCH_PNG"))
      if (FILE* out = std::fopen(path, "wb")) {
        std::fwrite(png.data(), 1, png.size(), out);
        std::fclose(out);
      }
    return png;
  }();
  return file;
}

void BM_PngDecode(benchmark::State& State) {
  const std::vector<Byte>& file = PngFile();
  for (auto _ : State) {
    TDecodedImage image = DecodePng(file);
    benchmark::DoNotOptimize(image.Pixels.data());
  }
  // Counts decoded pixels, 1920 * 1080 * 4 = 8,294,400 bytes per iteration, not the compressed
  // size. The libpng benchmark counts the same way, which keeps the two rates comparable.
  State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 4);
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

void BM_PngDecodeLibpngSimplified(benchmark::State& State) {
  const std::vector<Byte>& file = PngFile();
  std::vector<uint32_t> pixels(size_t(Width) * Height);
  for (auto _ : State) {
    png_image image;
    // libpng requires a zeroed control structure with its version set before the read begins, and
    // a finished read cannot be reused, so this is repeated in each iteration.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    // Must follow the begin call, which fills in the format found in the file; setting it here
    // requests conversion to BGRA on output.
    image.format = PNG_FORMAT_BGRA;
    // A row stride of 0 means tightly packed rows, matching the size of the pixels vector.
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 4);
}
BENCHMARK(BM_PngDecodeLibpngSimplified)->Unit(benchmark::kMillisecond);

// 1,000 lines of UI text, each word-broken into a 300-pixel column.
struct TTextBench {
  TSurface Surface{320, 200};
  // Initialised from the address of Surface, so it has to stay declared after it.
  HDC DC = CreateSurfaceDC(&Surface);
  HFONT Font;
  std::vector<String> Lines;
  TTextBench() {
    LOGFONTW lf = MakeLogFont(u"Segoe UI", -12);
    Font = CreateFontIndirectW(&lf);
    SelectObject(DC, Font);
    SetBkMode(DC, TRANSPARENT);
    for (int i = 0; i < 1000; ++i)
      Lines.push_back(u"Track " + AsciiToString(std::to_string(i)) +
                      u": The quick brown fox jumps over the lazy dog, again and again");
  }
  ~TTextBench() {
    // The DC goes first, because Font is still selected into it and a GDI font should not be
    // deleted while selected.
    DeleteDC(DC);
    DeleteObject(Font);
  }
};

void BM_TextLayout1000Lines(benchmark::State& State) {
  TTextBench bench;
  for (auto _ : State)
    for (const String& line : bench.Lines) {
      // DT_CALCRECT writes the measured size back into the rectangle. A rectangle shared between
      // lines would wrap each one to the width left by the line before.
      TRect r(0, 0, 300, 200);
      benchmark::DoNotOptimize(DrawText(bench.DC, line, &r, DT_CALCRECT | DT_WORDBREAK));
    }
  State.SetItemsProcessed(int64_t(State.iterations()) * 1000);
}
BENCHMARK(BM_TextLayout1000Lines)->Unit(benchmark::kMillisecond);

void BM_TextDraw1000Lines(benchmark::State& State) {
  TTextBench bench;
  for (auto _ : State)
    for (const String& line : bench.Lines) {
      TRect r(0, 0, 300, 200);
      benchmark::DoNotOptimize(DrawText(bench.DC, line, &r, DT_WORDBREAK | DT_END_ELLIPSIS));
    }
  State.SetItemsProcessed(int64_t(State.iterations()) * 1000);
}
BENCHMARK(BM_TextDraw1000Lines)->Unit(benchmark::kMillisecond);

// Per-pixel alpha source over an opaque destination, full HD.
struct TBlendBench {
  TSurface Source{Width, Height}, Dest{Width, Height};
  HDC SourceDC = CreateSurfaceDC(&Source), DestDC = CreateSurfaceDC(&Dest);
  TBlendBench() {
    std::vector<uint32_t> picture = MakePicture();
    // Replaces the opaque alpha with a repeating pattern. As 7 and 256 share no factor, each run
    // of 256 pixels takes every alpha once: pixel 1 gets 7, pixel 37 gets 259 % 256 = 3.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = (picture[i] & 0x00FFFFFFu) | (uint32_t(i * 7 % 256) << 24);
    // AC_SRC_ALPHA and pixman's OVER both expect colour already multiplied by alpha.
    PremultiplyPixels(picture.data(), picture.size());
    // One block copy relies on surface rows having no padding, the same layout as the Width * 4
    // stride given to pixman below.
    std::memcpy(Source.GetBits(), picture.data(), picture.size() * 4);
    std::fill(Dest.GetBits(), Dest.GetBits() + picture.size(), 0xFF336699u);
    Source.EndAccess();
    Dest.EndAccess();
  }
  ~TBlendBench() {
    DeleteDC(SourceDC);
    DeleteDC(DestDC);
  }
};

void BM_AlphaBlend(benchmark::State& State) {
  TBlendBench bench;
  // The argument is the constant alpha applied on top of the per-pixel one: 255 leaves the source
  // as it is, 128 scales it by 128/255.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, Byte(State.range(0)), AC_SRC_ALPHA};
  for (auto _ : State) AlphaBlend(bench.DestDC, 0, 0, Width, Height, bench.SourceDC, 0, 0, Width, Height, blend);
  State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 4);
}
BENCHMARK(BM_AlphaBlend)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_AlphaBlendPixmanComposite(benchmark::State& State) {
  TBlendBench bench;
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, Width, Height, bench.Source.GetBits(), Width * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, Width, Height, bench.Dest.GetBits(), Width * 4);
  // Widens 8-bit alpha to pixman's 16 bits: 255 * 257 = 65535 and 128 * 257 = 32896.
  pixman_color_t constant{0, 0, 0, uint16_t(State.range(0) * 257)};
  // A constant alpha of 255 changes nothing, so no mask is passed and pixman does not pay for one.
  pixman_image_t* mask = State.range(0) == 255 ? nullptr : pixman_image_create_solid_fill(&constant);
  for (auto _ : State) pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, Width, Height);
  if (mask) pixman_image_unref(mask);
  // Releases only the image wrapper; the pixels belong to the surfaces in bench, which outlive it.
  pixman_image_unref(src);
  pixman_image_unref(dst);
  State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 4);
}
BENCHMARK(BM_AlphaBlendPixmanComposite)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace

ZEPHSE_BENCH_RATIO("BM_PngDecode", "BM_PngDecodeLibpngSimplified", 0.0);
ZEPHSE_BENCH_RATIO("BM_AlphaBlend/255", "BM_AlphaBlendPixmanComposite/255", 0.0);
ZEPHSE_BENCH_RATIO("BM_AlphaBlend/128", "BM_AlphaBlendPixmanComposite/128", 0.0);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
