// Graphics benchmarks side by side with what a user would pick instead: a nine-part skin image
// drawn at 1920 x 1080 against a plain cairo composite of the same nine parts, and PNG decoding
// through the image-format repository against libpng's simplified API; writing that picture as PNG
// against libpng writing the same three channels once (both outputs decoded and compared), and as
// BMP against a plain writer of the headers and rows.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <png.h>

#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "os/OS.Codecs.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"

namespace {

constexpr int Width = 1920, Height = 1080;
constexpr int Source = 64, Margin = 12;

// A 64 x 64 frame with soft edges: alpha varies, so every part is blended.
std::vector<TZCLPixel32> MakeFrame() {
  std::vector<TZCLPixel32> pixels(Source * Source);
  for (int y = 0; y < Source; ++y)
    for (int x = 0; x < Source; ++x) {
      const int edge = std::min({x, y, Source - 1 - x, Source - 1 - y});
      const Byte a = Byte(std::min(255, 96 + edge * 12));
      TZCLPixel32 p{Byte(x * 4), Byte(y * 4), Byte(128), a};
      TZCLColors::Premultiply(p);
      pixels[size_t(y) * Source + x] = p;
    }
  return pixels;
}

void BM_SkinImageNinePart1920x1080(benchmark::State& State) {
  const std::vector<TZCLPixel32> pixels = MakeFrame();
  TZCLSkinImage image;
  image.LoadFromBits(pixels.data(), Source, Source);
  image.SetAlphaFormat(true);
  image.SetMargins({Margin, Margin, Margin, Margin});
  TZCLDib target(Width, Height);
  for (auto _ : State) {
    image.Draw(target.GetCanvas(), target.ClientRect(), 0);
    target.BeginAccess();
    benchmark::DoNotOptimize(target.GetColors());
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}
BENCHMARK(BM_SkinImageNinePart1920x1080)->Unit(benchmark::kMillisecond);

// The same nine parts composited with cairo directly: each part scaled from its source rectangle.
void BM_CairoNinePart1920x1080(benchmark::State& State) {
  std::vector<TZCLPixel32> pixels = MakeFrame();
  cairo_surface_t* source = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                CAIRO_FORMAT_ARGB32, Source, Source, Source * 4);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
  const int sx[4] = {0, Margin, Source - Margin, Source};
  const int dx[4] = {0, Margin, Width - Margin, Width};
  const int dy[4] = {0, Margin, Height - Margin, Height};
  for (auto _ : State) {
    cairo_t* cr = cairo_create(target);
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        const double sw = sx[col + 1] - sx[col], sh = sx[row + 1] - sx[row];
        const double w = dx[col + 1] - dx[col], h = dy[row + 1] - dy[row];
        cairo_save(cr);
        cairo_rectangle(cr, dx[col], dy[row], w, h);
        cairo_clip(cr);
        cairo_translate(cr, dx[col], dy[row]);
        cairo_scale(cr, w / sw, h / sh);
        cairo_set_source_surface(cr, source, -sx[col], -sx[row]);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
      }
    cairo_destroy(cr);
    cairo_surface_flush(target);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
  }
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
  State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}
BENCHMARK(BM_CairoNinePart1920x1080)->Unit(benchmark::kMillisecond);

// A photo-like 1920 x 1080 PNG: gradients with noise.
const std::vector<Byte>& PngFile() {
  static const std::vector<Byte> file = [] {
    std::vector<uint32_t> p(size_t(Width) * Height);
    std::mt19937 random(42);
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const uint32_t n = random() & 0x0F;
        const uint32_t r = (x * 255 / Width + n) & 0xFF, g = (y * 255 / Height + n) & 0xFF,
                       b = ((x + y) / 12 + n) & 0xFF;
        p[size_t(y) * Width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    return EncodePng(p.data(), Width, Height, false);
  }();
  return file;
}

std::vector<uint32_t> DecodeLibpng(const std::vector<Byte>& File);

void BM_PngDecodeRepository(benchmark::State& State) {
  const std::vector<Byte>& file = PngFile();
  {
    // Both sides give the same BGRA words, once before timing.
    TCustomMemoryStream stream(file.data(), NativeInt(file.size()));
    TZCLImage image;
    image.LoadFromStream(stream);
    const std::vector<uint32_t> expected = DecodeLibpng(file);
    if (image.GetWidth() != Width || image.GetHeight() != Height || image.GetPixels().size() != expected.size() ||
        std::memcmp(image.GetPixels().data(), expected.data(), expected.size() * 4) != 0) {
      State.SkipWithError("the decoded pixels differ from libpng's");
      return;
    }
  }
  for (auto _ : State) {
    TCustomMemoryStream stream(file.data(), NativeInt(file.size()));
    TZCLImage image;
    image.LoadFromStream(stream);
    benchmark::DoNotOptimize(image.GetPixels().data());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 4);
}
BENCHMARK(BM_PngDecodeRepository)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

// Each decode gets a picture of its own, as a loaded image does.
std::vector<uint32_t> DecodeLibpng(const std::vector<Byte>& File) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, File.data(), File.size());
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(size_t(image.width) * image.height);
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  return pixels;
}

void BM_PngDecodeLibpng(benchmark::State& State) {
  const std::vector<Byte>& file = PngFile();
  for (auto _ : State) {
    const std::vector<uint32_t> pixels = DecodeLibpng(file);
    benchmark::DoNotOptimize(pixels.data());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 4);
}
BENCHMARK(BM_PngDecodeLibpng)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

// The decoded picture, the input of the writers.
const std::vector<uint32_t>& Photo() {
  static const std::vector<uint32_t> pixels = DecodeLibpng(PngFile());
  return pixels;
}

// Whether a written PNG holds the photo's colours (its alpha is ignored on both sides).
bool HoldsPhoto(const Byte* Data, size_t Size) {
  const std::vector<uint32_t> pixels = DecodeLibpng(std::vector<Byte>(Data, Data + Size));
  if (pixels.size() != Photo().size()) return false;
  for (size_t i = 0; i < pixels.size(); ++i)
    if ((pixels[i] & 0xFFFFFF) != (Photo()[i] & 0xFFFFFF)) return false;
  return true;
}

void WriteRepository(benchmark::State& State, const char16_t* Extension) {
  TZCLImage image;
  image.LoadFromBits(reinterpret_cast<const TZCLPixel32*>(Photo().data()), Width, Height, afIgnored);
  const TZCLImageFormatClass format = TZCLImageFormatRepository::FindByExtension(Extension);
  if (std::u16string_view(Extension) == u".png") {
    TMemoryStream stream;
    image.SaveToStreamAs(stream, format);
    if (!HoldsPhoto(static_cast<const Byte*>(stream.GetMemory()), size_t(stream.GetSize()))) {
      State.SkipWithError("the written PNG does not hold the picture");
      return;
    }
  }
  for (auto _ : State) {
    TMemoryStream stream;
    image.SaveToStreamAs(stream, format);
    benchmark::DoNotOptimize(stream.GetMemory());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 4);
}

void BM_PngWriteRepository(benchmark::State& State) { WriteRepository(State, u".png"); }
BENCHMARK(BM_PngWriteRepository)
    ->Unit(benchmark::kMillisecond)
    ->Apply(benchratio::RunLong)
    ->Repetitions(benchratio::SlowRepetitions);

// libpng writing what ours writes, once: three channels from the same four-byte pixels (the
// fourth dropped as a filler), libpng's default filters and compression, into a growing buffer.
std::vector<Byte> WriteLibpng(const std::vector<uint32_t>& Pixels) {
  std::vector<Byte> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(Height);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(
        png, &out,
        [](png_structp Png, png_bytep Data, png_size_t Count) {
          auto* bytes = static_cast<std::vector<Byte>*>(png_get_io_ptr(Png));
          bytes->insert(bytes->end(), Data, Data + Count);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, Width, Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < Height; ++y)
      rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(Pixels.data() + size_t(y) * Width));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
  } else {
    out.clear();
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

void BM_PngWriteLibpng(benchmark::State& State) {
  const std::vector<uint32_t>& pixels = Photo();
  const std::vector<Byte> first = WriteLibpng(pixels);
  if (!HoldsPhoto(first.data(), first.size())) {
    State.SkipWithError("libpng's PNG does not hold the picture");
    return;
  }
  for (auto _ : State) {
    std::vector<Byte> out = WriteLibpng(pixels);
    benchmark::DoNotOptimize(out.data());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 4);
}
BENCHMARK(BM_PngWriteLibpng)
    ->Unit(benchmark::kMillisecond)
    ->Apply(benchratio::RunLong)
    ->Repetitions(benchratio::SlowRepetitions);

void BM_BmpWriteRepository(benchmark::State& State) { WriteRepository(State, u".bmp"); }
BENCHMARK(BM_BmpWriteRepository)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

// A 32-bit BMP: the two headers, then the rows bottom-up.
void BM_BmpWritePlain(benchmark::State& State) {
  const std::vector<uint32_t>& pixels = Photo();
  auto put16 = [](Byte* P, uint16_t V) { std::memcpy(P, &V, 2); };
  auto put32 = [](Byte* P, uint32_t V) { std::memcpy(P, &V, 4); };
  for (auto _ : State) {
    const size_t row = size_t(Width) * 4, size = 54 + row * Height;
    std::vector<Byte> out(size);
    Byte* h = out.data();
    h[0] = 'B', h[1] = 'M';
    put32(h + 2, uint32_t(size));
    put32(h + 10, 54);
    put32(h + 14, 40);
    put32(h + 18, uint32_t(Width));
    put32(h + 22, uint32_t(Height));
    put16(h + 26, 1);
    put16(h + 28, 32);
    put32(h + 34, uint32_t(row * Height));
    for (int y = 0; y < Height; ++y)
      std::memcpy(h + 54 + row * size_t(Height - 1 - y), pixels.data() + size_t(y) * Width, row);
    benchmark::DoNotOptimize(out.data());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 4);
}
BENCHMARK(BM_BmpWritePlain)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

}  // namespace
// Ours writes through libpng with the same filters, compression and channels: the row shows what
// the image layer around it costs (goal 0.9x, as for the other rows whose peer is the library
// ours calls).
ZEPHSE_BENCH_RATIO("BM_PngWriteRepository", "BM_PngWriteLibpng", 0.9);
ZEPHSE_BENCH_RATIO("BM_BmpWriteRepository", "BM_BmpWritePlain", 0.5);
ZEPHSE_BENCH_RATIO("BM_SkinImageNinePart1920x1080", "BM_CairoNinePart1920x1080", 1.0);
ZEPHSE_BENCH_RATIO("BM_PngDecodeRepository", "BM_PngDecodeLibpng", 1.0);
