// Formatted text against Pango, and the stack blur against OpenCV's box filter run twice, which
// is the same triangular kernel (a box of r + 1 pixels applied twice gives weights r + 1 - |i|),
// with the edge pixels repeated as ours repeats them; the pixels are compared first. A separable
// convolution (pixman's) was the peer before: it applies the whole kernel at every pixel, work no
// blur made for the purpose does. The layouts lay out 10,000 lines at a width of 800 pixels with
// word wrap and paint the first 1000 pixels of height; Pango gets the same text without its tags,
// one layout per line.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <string>
#include <vector>
#if ZEPHSE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/graphics/ZCL.Graphics.Blend.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.TextLayout.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"

namespace {

constexpr int LineCount = 10000;
constexpr int Width = 800, PaintHeight = 1000;

String TaggedText(int Lines = LineCount) {
  String text;
  for (int i = 0; i < Lines; ++i)
    text += u"Line " + IntToStr(i) +
            u": the [B]quick[/B] brown [COLOR=red]fox[/COLOR] jumps over the [I]lazy[/I] dog and "
            u"[URL=http://example.org]visits[/URL] a[U]nother[/U] page\n";
  return text;
}

void BM_TextLayout_TaggedLayoutAndPaint(benchmark::State& State) {
  TFont font;
  font.SetName(u"DejaVu Sans");
  font.SetHeight(-13);
  font.SetColor(clBlack);
  TZCLDib dib(Width, PaintHeight);
  const String text = TaggedText(int(State.range(0)));
  for (auto _ : State) {
    TZCLTextLayout layout(&font);
    layout.SetText(text);
    layout.SetBounds(TRect(0, 0, Width, PaintHeight));
    layout.SetOptions(tloWordWrap | tloNoHeightLimit | tloNoClip);
    dib.Reset();
    layout.Draw(dib.GetCanvas());
    benchmark::DoNotOptimize(layout.RowCount());
  }
}
BENCHMARK(BM_TextLayout_TaggedLayoutAndPaint)
    ->Arg(LineCount)
    ->Unit(benchmark::kMillisecond)
    ->Apply(benchratio::RunLong);

// One Pango layout per line, as ours lays out each line on its own: one layout over all 10,000
// lines would make Pango itemize and break one huge paragraph, work ours never does. Every line is
// laid out and kept, those within the painted height are painted.
void BM_Pango_PlainLayoutAndPaint(benchmark::State& State) {
  std::vector<std::string> lines;
  for (int i = 0; i < int(State.range(0)); ++i)
    lines.push_back(StringToUTF8(u"Line " + IntToStr(i) +
                                 u": the quick brown fox jumps over the lazy dog and visits another page"));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, PaintHeight);
  cairo_t* cr = cairo_create(surface);
  PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(description, 13 * PANGO_SCALE);
  std::vector<PangoLayout*> layouts(lines.size());
  for (auto _ : State) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr, 0, 0, 0);
    int y = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      PangoLayout* layout = layouts[i] = pango_cairo_create_layout(cr);
      pango_layout_set_font_description(layout, description);
      pango_layout_set_width(layout, Width * PANGO_SCALE);
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
      pango_layout_set_text(layout, lines[i].data(), int(lines[i].size()));
      int w = 0, h = 0;
      pango_layout_get_pixel_size(layout, &w, &h);
      if (y < PaintHeight) {
        cairo_move_to(cr, 0, y);
        pango_cairo_show_layout(cr, layout);
      }
      y += h;
    }
    benchmark::DoNotOptimize(y);
    for (PangoLayout* layout : layouts) g_object_unref(layout);
  }
  pango_font_description_free(description);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_Pango_PlainLayoutAndPaint)->Arg(LineCount)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

void FillPattern(TZCLPixel32* Pixels, int Count) {
  for (int i = 0; i < Count; ++i) {
    const Byte a = Byte((i * 7) % 256);
    Pixels[i] = {Byte(a / 2), Byte(a / 3), a, a};
  }
}

constexpr int BlurWidth = 1920, BlurHeight = 1080;

void BM_StackBlur_1920x1080(benchmark::State& State) {
  const int radius = int(State.range(0));
  TZCLDib dib(BlurWidth, BlurHeight);
  TZCLBlurFilter filter;
  filter.SetRadius(radius);
  for (auto _ : State) {
    State.PauseTiming();
    dib.BeginAccess();
    FillPattern(dib.GetColors(), dib.GetColorCount());
    State.ResumeTiming();
    filter.Apply(&dib);
  }
}
BENCHMARK(BM_StackBlur_1920x1080)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

#if ZEPHSE_HAVE_OPENCV
// The same blur from OpenCV on one thread, as ours runs: two box passes of r + 1 pixels.
void BoxBlurTwice(const cv::Mat& Source, cv::Mat& Between, cv::Mat& Dest, int Radius) {
  const cv::Size box(Radius + 1, Radius + 1);
  cv::blur(Source, Between, box, cv::Point(-1, -1), cv::BORDER_REPLICATE);
  cv::blur(Between, Dest, box, cv::Point(-1, -1), cv::BORDER_REPLICATE);
}

// Largest channel difference between ours and OpenCV's result away from the edges: ours rounds
// down after each direction, OpenCV to the nearest after each box, so a few levels apart at most.
// Within the radius of an edge the two differ by design: ours repeats the edge pixels of the
// picture, the second box repeats those of the first box's result.
int BlurMismatch(int Radius) {
  TZCLDib dib(BlurWidth, BlurHeight);
  dib.BeginAccess();
  FillPattern(dib.GetColors(), dib.GetColorCount());
  cv::Mat source(BlurHeight, BlurWidth, CV_8UC4), between, dest;
  FillPattern(reinterpret_cast<TZCLPixel32*>(source.data), BlurWidth * BlurHeight);
  TZCLBlurFilter filter;
  filter.SetRadius(Radius);
  filter.Apply(&dib);
  dib.BeginAccess();
  BoxBlurTwice(source, between, dest, Radius);
  const auto* ours = reinterpret_cast<const Byte*>(dib.GetColors());
  int largest = 0;
  for (int y = Radius; y < BlurHeight - Radius; ++y)
    for (size_t i = size_t(y * BlurWidth + Radius) * 4; i < size_t(y * BlurWidth + BlurWidth - Radius) * 4; ++i)
      largest = std::max(largest, std::abs(int(ours[i]) - int(dest.data[i])));
  dib.EndAccess();
  return largest;
}

void BM_OpenCV_BoxBlurTwice_1920x1080(benchmark::State& State) {
  const int radius = int(State.range(0));
  cv::setNumThreads(0);
  if (const int mismatch = BlurMismatch(radius); mismatch > 3) {
    State.SkipWithError(("the blurs differ by " + std::to_string(mismatch) + " levels").c_str());
    return;
  }
  cv::Mat source(BlurHeight, BlurWidth, CV_8UC4), between, dest;
  FillPattern(reinterpret_cast<TZCLPixel32*>(source.data), BlurWidth * BlurHeight);
  for (auto _ : State) {
    BoxBlurTwice(source, between, dest, radius);
    benchmark::DoNotOptimize(dest.data);
  }
}
BENCHMARK(BM_OpenCV_BoxBlurTwice_1920x1080)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);
#endif

}  // namespace
// Benchmarks with an argument are reported under their name and argument.
ZEPHSE_BENCH_RATIO("BM_TextLayout_TaggedLayoutAndPaint/10000", "BM_Pango_PlainLayoutAndPaint/10000", 1.0);
ZEPHSE_BENCH_RATIO("BM_StackBlur_1920x1080/2", "BM_OpenCV_BoxBlurTwice_1920x1080/2", 1.0);
ZEPHSE_BENCH_RATIO("BM_StackBlur_1920x1080/10", "BM_OpenCV_BoxBlurTwice_1920x1080/10", 1.0);
